import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function AiGovernance() {
  return <NotAvailableYet title="How Nuvo uses AI" />;
}

export default AiGovernance;
