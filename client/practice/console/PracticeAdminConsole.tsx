import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PracticeAdminConsole() {
  return <NotAvailableYet title="Practice Admin" />;
}

export default PracticeAdminConsole;
