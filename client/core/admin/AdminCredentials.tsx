import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminCredentials() {
  return <NotAvailableYet title="Credentials" />;
}

export default AdminCredentials;
