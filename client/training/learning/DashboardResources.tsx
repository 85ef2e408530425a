import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function DashboardResources() {
  return <NotAvailableYet title="Resources" />;
}

export default DashboardResources;
