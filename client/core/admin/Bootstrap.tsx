import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Bootstrap() {
  return <NotAvailableYet title="Administrator recovery" />;
}

export default Bootstrap;
