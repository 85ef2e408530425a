import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Workspace() {
  return <NotAvailableYet title="Workspace" />;
}

export default Workspace;
