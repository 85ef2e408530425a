import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function SafetyPlanApp() {
  return <NotAvailableYet title="Safety plan" />;
}

export default SafetyPlanApp;
