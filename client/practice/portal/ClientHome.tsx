import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientHome() {
  return <NotAvailableYet title="Your portal" />;
}

export default ClientHome;
