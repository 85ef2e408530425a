import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function GroupVideoStart() {
  return <NotAvailableYet title="Start a group session" />;
}

export default GroupVideoStart;
