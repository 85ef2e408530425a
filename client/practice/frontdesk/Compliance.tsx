import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Compliance() {
  return <NotAvailableYet title="Compliance" />;
}

export default Compliance;
