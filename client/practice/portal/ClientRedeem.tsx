import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientRedeem() {
  return <NotAvailableYet title="Redeem your code" />;
}

export default ClientRedeem;
