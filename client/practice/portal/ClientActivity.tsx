import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientActivity() {
  return <NotAvailableYet title="Activity" />;
}

export default ClientActivity;
