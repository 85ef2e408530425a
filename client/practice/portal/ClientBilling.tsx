import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientBilling() {
  return <NotAvailableYet title="Billing" />;
}

export default ClientBilling;
