import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminOverview() {
  return <NotAvailableYet title="Overview" />;
}

export default AdminOverview;
