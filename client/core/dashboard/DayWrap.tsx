import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function DayWrap() {
  return <NotAvailableYet title="Day wrap-up" />;
}

export default DayWrap;
