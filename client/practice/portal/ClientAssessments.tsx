import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientAssessments() {
  return <NotAvailableYet title="Check-ins" />;
}

export default ClientAssessments;
