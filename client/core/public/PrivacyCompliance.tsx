import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function PrivacyCompliance() {
  return <NotAvailableYet title="Privacy and compliance" />;
}

export default PrivacyCompliance;
