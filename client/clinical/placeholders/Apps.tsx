import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Apps() {
  return <NotAvailableYet title="Apps" />;
}

export default Apps;
