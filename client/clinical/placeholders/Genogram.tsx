import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Genogram() {
  return <NotAvailableYet title="Genogram" />;
}

export default Genogram;
