import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Dashboard() {
  return <NotAvailableYet title="Dashboard" />;
}

export default Dashboard;
