import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientResetPassword() {
  return <NotAvailableYet title="Reset your password" />;
}

export default ClientResetPassword;
