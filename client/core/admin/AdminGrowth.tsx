import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminGrowth() {
  return <NotAvailableYet title="Growth" />;
}

export default AdminGrowth;
