import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PracticePage() {
  return <NotAvailableYet title="Practice" />;
}

export default PracticePage;
