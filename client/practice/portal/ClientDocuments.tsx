import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientDocuments() {
  return <NotAvailableYet title="Documents" />;
}

export default ClientDocuments;
