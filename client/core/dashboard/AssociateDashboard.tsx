import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AssociateDashboard() {
  return <NotAvailableYet title="Dashboard" />;
}

export default AssociateDashboard;
