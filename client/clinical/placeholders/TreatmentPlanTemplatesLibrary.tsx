import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TreatmentPlanTemplatesLibrary() {
  return <NotAvailableYet title="Treatment plan templates" />;
}

export default TreatmentPlanTemplatesLibrary;
