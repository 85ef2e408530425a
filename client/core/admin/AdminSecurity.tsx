import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminSecurity() {
  return <NotAvailableYet title="Security" />;
}

export default AdminSecurity;
