import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Scribe() {
  return <NotAvailableYet title="Scribe" />;
}

export default Scribe;
