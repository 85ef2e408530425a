import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function Landing() {
  return <NotAvailableYet title="Nuvo" />;
}

export default Landing;
