import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientResources() {
  return <NotAvailableYet title="Resources" />;
}

export default ClientResources;
