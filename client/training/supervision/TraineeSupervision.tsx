import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TraineeSupervision() {
  return <NotAvailableYet title="Supervision" />;
}

export default TraineeSupervision;
