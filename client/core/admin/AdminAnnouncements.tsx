import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AdminAnnouncements() {
  return <NotAvailableYet title="Announcements" />;
}

export default AdminAnnouncements;
