import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function NeedsYou() {
  return <NotAvailableYet title="Needs you" />;
}

export default NeedsYou;
