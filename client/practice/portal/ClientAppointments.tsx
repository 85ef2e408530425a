import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientAppointments() {
  return <NotAvailableYet title="Appointments" />;
}

export default ClientAppointments;
