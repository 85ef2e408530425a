import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminLogin() {
  return <NotAvailableYet title="Administrator sign-in" />;
}

export default AdminLogin;
