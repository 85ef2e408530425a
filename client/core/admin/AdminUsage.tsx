import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminUsage() {
  return <NotAvailableYet title="Usage" />;
}

export default AdminUsage;
