import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function FrontDesk() {
  return <NotAvailableYet title="Front Desk" />;
}

export default FrontDesk;
