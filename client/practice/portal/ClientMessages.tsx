import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientMessages() {
  return <NotAvailableYet title="Messages" />;
}

export default ClientMessages;
