import FinancesPage from './FinancesPage';

/** The phone twin: the same figures, in one narrow column. */
export default function MobileFinances() {
  return <FinancesPage compact />;
}
