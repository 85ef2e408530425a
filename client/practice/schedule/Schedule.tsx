import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Schedule() {
  return <NotAvailableYet title="Schedule" />;
}

export default Schedule;
