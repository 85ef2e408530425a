import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Workflows() {
  return <NotAvailableYet title="Workflows" />;
}

export default Workflows;
