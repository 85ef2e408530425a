import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ChartImport() {
  return <NotAvailableYet title="Bring a client in from your EHR" />;
}

export default ChartImport;
