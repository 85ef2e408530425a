import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function SupervisionSharePublic() {
  return <NotAvailableYet title="Shared supervision record" />;
}

export default SupervisionSharePublic;
