import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function ForLicensedClinicians() {
  return <NotAvailableYet title="For licensed clinicians" />;
}

export default ForLicensedClinicians;
