import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Credentialing() {
  return <NotAvailableYet title="Credentialing" />;
}

export default Credentialing;
