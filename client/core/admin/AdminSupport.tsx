import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminSupport() {
  return <NotAvailableYet title="Support" />;
}

export default AdminSupport;
