import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PracticeReports() {
  return <NotAvailableYet title="Reports" />;
}

export default PracticeReports;
