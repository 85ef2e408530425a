import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TraineeHours() {
  return <NotAvailableYet title="Hours" />;
}

export default TraineeHours;
