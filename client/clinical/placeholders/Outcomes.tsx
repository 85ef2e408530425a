import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Outcomes() {
  return <NotAvailableYet title="Outcomes" />;
}

export default Outcomes;
