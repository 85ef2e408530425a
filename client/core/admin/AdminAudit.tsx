import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminAudit() {
  return <NotAvailableYet title="Audit" />;
}

export default AdminAudit;
