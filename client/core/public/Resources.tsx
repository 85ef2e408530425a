import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Resources() {
  return <NotAvailableYet title="Resources" />;
}

export default Resources;
