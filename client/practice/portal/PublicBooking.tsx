import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PublicBooking() {
  return <NotAvailableYet title="Request an appointment" />;
}

export default PublicBooking;
