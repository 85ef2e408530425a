import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function About() {
  return <NotAvailableYet title="About Nuvo" />;
}

export default About;
