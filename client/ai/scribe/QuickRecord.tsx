import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function QuickRecord() {
  return <NotAvailableYet title="Record a session" />;
}

export default QuickRecord;
