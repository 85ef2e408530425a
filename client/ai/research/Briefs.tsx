import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Briefs() {
  return <NotAvailableYet title="Briefs" />;
}

export default Briefs;
