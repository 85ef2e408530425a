import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientAcceptInvite() {
  return <NotAvailableYet title="Accept your invitation" />;
}

export default ClientAcceptInvite;
