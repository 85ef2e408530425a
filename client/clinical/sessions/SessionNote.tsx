import { useLocation, useParams } from 'react-router';
import { NotAvailableYet } from '../../core/ui/NotAvailableYet';
import { DesktopNote } from './DesktopNote';
import { PhoneNote } from './PhoneNote';

const idOf = (value: string | undefined): number | null => (value && /^\d+$/.test(value) ? Number(value) : null);

/** The note editor at "/patients/:id/sessions/…", and its compact form under "/m/clients/:id/session/…". */
export default function SessionNote() {
  const params = useParams();
  const { pathname } = useLocation();
  const patientId = idOf(params.id);
  const sessionId = params.sessionId === undefined || params.sessionId === 'new' ? null : idOf(params.sessionId);
  if (patientId === null || (params.sessionId !== undefined && params.sessionId !== 'new' && sessionId === null)) {
    return <NotAvailableYet title="Session note" />;
  }
  const phone = pathname.startsWith('/m/');
  return phone ? (
    <PhoneNote key={patientId} patientId={patientId} sessionId={sessionId} />
  ) : (
    <DesktopNote key={patientId} patientId={patientId} sessionId={sessionId} />
  );
}
