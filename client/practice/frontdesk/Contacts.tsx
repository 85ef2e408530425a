import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Contacts() {
  return <NotAvailableYet title="Contacts" />;
}

export default Contacts;
