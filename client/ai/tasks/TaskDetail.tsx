import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TaskDetail() {
  return <NotAvailableYet title="Task" />;
}

export default TaskDetail;
