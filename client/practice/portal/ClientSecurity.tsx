import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientSecurity() {
  return <NotAvailableYet title="Security" />;
}

export default ClientSecurity;
