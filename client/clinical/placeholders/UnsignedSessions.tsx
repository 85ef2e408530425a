import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function UnsignedSessions() {
  return <NotAvailableYet title="Unsigned notes" />;
}

export default UnsignedSessions;
