import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClinicalCanvas() {
  return <NotAvailableYet title="Clinical canvas" />;
}

export default ClinicalCanvas;
