import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminAccounts() {
  return <NotAvailableYet title="Accounts" />;
}

export default AdminAccounts;
