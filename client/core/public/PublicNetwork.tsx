import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PublicNetwork() {
  return <NotAvailableYet title="Nuvo network" />;
}

export default PublicNetwork;
