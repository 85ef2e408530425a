import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TraineeNotebook() {
  return <NotAvailableYet title="Notebook" />;
}

export default TraineeNotebook;
