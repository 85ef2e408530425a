import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TraineeWelcome() {
  return <NotAvailableYet title="Welcome to Nuvo" />;
}

export default TraineeWelcome;
