import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Ecomap() {
  return <NotAvailableYet title="Ecomap" />;
}

export default Ecomap;
