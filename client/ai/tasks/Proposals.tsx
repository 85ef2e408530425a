import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Proposals() {
  return <NotAvailableYet title="Proposals" />;
}

export default Proposals;
