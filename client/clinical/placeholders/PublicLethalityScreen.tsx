import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PublicLethalityScreen() {
  return <NotAvailableYet title="Danger assessment" />;
}

export default PublicLethalityScreen;
