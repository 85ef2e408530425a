import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Billing() {
  return <NotAvailableYet title="Billing" />;
}

export default Billing;
