import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PublicAssessment() {
  return <NotAvailableYet title="Assessment" />;
}

export default PublicAssessment;
