import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function MobileAssistant() {
  return <NotAvailableYet title="Nuvo" />;
}

export default MobileAssistant;
