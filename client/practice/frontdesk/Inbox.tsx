import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Inbox() {
  return <NotAvailableYet title="Inbox" />;
}

export default Inbox;
