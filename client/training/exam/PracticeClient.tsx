import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PracticeClient() {
  return <NotAvailableYet title="Practice client" />;
}

export default PracticeClient;
