import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function LearningHub() {
  return <NotAvailableYet title="Learning hub" />;
}

export default LearningHub;
