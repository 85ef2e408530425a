import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

export function TherapistDirectory() {
  return <NotAvailableYet title="Find a therapist" />;
}

export default TherapistDirectory;
