import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function HoursSharePublic() {
  return <NotAvailableYet title="Shared hours log" />;
}

export default HoursSharePublic;
