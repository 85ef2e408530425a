import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Waitlist() {
  return <NotAvailableYet title="Waitlist" />;
}

export default Waitlist;
