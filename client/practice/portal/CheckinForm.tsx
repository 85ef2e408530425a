import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function CheckinForm() {
  return <NotAvailableYet title="Check-in" />;
}

export default CheckinForm;
