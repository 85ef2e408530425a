import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function GroupVideoJoin() {
  return <NotAvailableYet title="Join a group session" />;
}

export default GroupVideoJoin;
