import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ForPractices() {
  return <NotAvailableYet title="For practices" />;
}

export default ForPractices;
