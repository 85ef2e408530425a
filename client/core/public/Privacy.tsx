import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Privacy() {
  return <NotAvailableYet title="Privacy" />;
}

export default Privacy;
