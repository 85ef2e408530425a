import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ForTrainees() {
  return <NotAvailableYet title="For trainees" />;
}

export default ForTrainees;
