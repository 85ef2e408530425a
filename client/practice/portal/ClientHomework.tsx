import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ClientHomework() {
  return <NotAvailableYet title="Homework" />;
}

export default ClientHomework;
