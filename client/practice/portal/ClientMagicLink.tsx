import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientMagicLink() {
  return <NotAvailableYet title="Client portal" />;
}

export default ClientMagicLink;
