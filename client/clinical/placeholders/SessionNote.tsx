import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function SessionNote() {
  return <NotAvailableYet title="Session note" />;
}

export default SessionNote;
