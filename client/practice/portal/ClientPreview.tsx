import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientPreview() {
  return <NotAvailableYet title="Portal preview" />;
}

export default ClientPreview;
