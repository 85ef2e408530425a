import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Templates() {
  return <NotAvailableYet title="Templates" />;
}

export default Templates;
