import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Pricing() {
  return <NotAvailableYet title="Pricing" />;
}

export default Pricing;
