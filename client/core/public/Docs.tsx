import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Docs() {
  return <NotAvailableYet title="Documentation" />;
}

export default Docs;
