import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientReceipts() {
  return <NotAvailableYet title="Receipts" />;
}

export default ClientReceipts;
