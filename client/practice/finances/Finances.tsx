import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Finances() {
  return <NotAvailableYet title="Finances" />;
}

export default Finances;
