import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminBilling() {
  return <NotAvailableYet title="Billing" />;
}

export default AdminBilling;
