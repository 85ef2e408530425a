import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TreatmentPlanTemplateShared() {
  return <NotAvailableYet title="Shared treatment plan template" />;
}

export default TreatmentPlanTemplateShared;
