import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PortalTokenEntry() {
  return <NotAvailableYet title="Client portal" />;
}

export default PortalTokenEntry;
