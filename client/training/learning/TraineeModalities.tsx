import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TraineeModalities() {
  return <NotAvailableYet title="Modalities" />;
}

export default TraineeModalities;
