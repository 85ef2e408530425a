import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PracticeJoin() {
  return <NotAvailableYet title="Join a practice" />;
}

export default PracticeJoin;
