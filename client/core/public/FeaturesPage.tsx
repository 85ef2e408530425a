import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function FeaturesPage() {
  return <NotAvailableYet title="Features" />;
}

export default FeaturesPage;
