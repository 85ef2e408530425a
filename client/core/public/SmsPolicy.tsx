import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function SmsPolicy() {
  return <NotAvailableYet title="SMS policy" />;
}

export default SmsPolicy;
