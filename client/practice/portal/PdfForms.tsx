import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PdfForms() {
  return <NotAvailableYet title="PDF forms" />;
}

export default PdfForms;
