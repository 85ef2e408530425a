import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AssociateWelcome() {
  return <NotAvailableYet title="Welcome to Nuvo" />;
}

export default AssociateWelcome;
