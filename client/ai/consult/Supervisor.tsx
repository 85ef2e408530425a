import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Supervisor() {
  return <NotAvailableYet title="Consult" />;
}

export default Supervisor;
