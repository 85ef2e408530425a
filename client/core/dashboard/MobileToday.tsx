import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function MobileToday() {
  return <NotAvailableYet title="Today" />;
}

export default MobileToday;
