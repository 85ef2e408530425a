import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function HighAcuityBoard() {
  return <NotAvailableYet title="High-acuity board" />;
}

export default HighAcuityBoard;
