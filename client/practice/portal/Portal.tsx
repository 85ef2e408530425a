import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Portal() {
  return <NotAvailableYet title="Portal" />;
}

export default Portal;
