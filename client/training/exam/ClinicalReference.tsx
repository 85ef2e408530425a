import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClinicalReference() {
  return <NotAvailableYet title="Clinical reference" />;
}

export default ClinicalReference;
