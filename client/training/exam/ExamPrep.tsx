import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ExamPrep() {
  return <NotAvailableYet title="Exam Prep" />;
}

export default ExamPrep;
