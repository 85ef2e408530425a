import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function LicensedDashboard() {
  return <NotAvailableYet title="Dashboard" />;
}

export default LicensedDashboard;
