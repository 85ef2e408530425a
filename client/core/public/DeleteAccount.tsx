import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function DeleteAccount() {
  return <NotAvailableYet title="Delete your account" />;
}

export default DeleteAccount;
