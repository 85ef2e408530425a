import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Debrief() {
  return <NotAvailableYet title="Post-session debrief" />;
}

export default Debrief;
