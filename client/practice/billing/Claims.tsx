import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Claims() {
  return <NotAvailableYet title="Claims" />;
}

export default Claims;
