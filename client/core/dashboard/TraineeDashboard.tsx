import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TraineeDashboard() {
  return <NotAvailableYet title="Dashboard" />;
}

export default TraineeDashboard;
