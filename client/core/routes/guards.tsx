import { Center, Loader, Stack, Text } from '@mantine/core';
import { useEffect, useRef, type ReactNode } from 'react';
import { Navigate, useLocation, useParams } from 'react-router';
import { pageNavigation } from '../api/navigation';
import { useAdminAuth } from '../auth/AdminAuthProvider';
import { useAuth } from '../auth/AuthProvider';
import { useClientAuth } from '../auth/ClientAuthProvider';
import { associateNeedsOnboarding, isAssociate, isLicensed, isTrainee, mayUsePracticeConsole, traineeNeedsOnboarding } from '../auth/roles';
import { useFeatures } from '../features/registry';
import { translate } from '../i18n';
import { preloadPages, SIGN_IN_PAGES } from './pages';
import { useWorkspace } from './useWorkspace';
import { homeAddress, isConsoleExempt, isConsolePath } from './workspace.logic';

type Guard = { children: ReactNode };
/** Guards that also wrap "/m" pages send people to the phone home there. */
type HomeGuard = Guard & { mobile?: boolean };

export function FullScreenLoader({ label }: { label: string }) {
  return (
    <Center mih="100dvh" component="main">
      <Stack align="center" gap="sm" role="status">
        <Loader />
        <Text c="dimmed">{label}</Text>
      </Stack>
    </Center>
  );
}

/** Redirects between client routes replace the history entry, so Back never lands on one. */
function Redirect({ to }: { to: string }) {
  return <Navigate to={to} replace />;
}

function useHome(mobile?: boolean): string {
  const workspace = useWorkspace();
  return mobile ? homeAddress({ ...workspace, mobile: true }) : workspace.home;
}

export function RequireClinician({ children }: Guard) {
  const { therapist, isLoading } = useAuth();
  const { mobile } = useWorkspace();
  if (isLoading) return <FullScreenLoader label={translate('Loading Nuvo…')} />;
  if (!therapist) return pageNavigation.leaving ? null : <Redirect to={mobile ? '/m/login' : '/login'} />;
  return children;
}

/**
 * Sign-in and sign-up pages are for visitors. Someone who signs in on the page itself is sent on
 * by the page (it may have somewhere to continue to, such as approving a desktop sign-in), so
 * only a visitor who arrived signed in is redirected here.
 */
export function PublicOnly({ children }: Guard) {
  const { therapist, isLoading } = useAuth();
  const { home } = useWorkspace();
  const shownSignedOut = useRef(false);
  const { pages } = useFeatures();
  useEffect(() => preloadPages(pages, SIGN_IN_PAGES), [pages]);
  if (isLoading) return null;
  if (therapist && !shownSignedOut.current) return <Redirect to={home} />;
  shownSignedOut.current = true;
  return children;
}

export function RequireClient({ children }: Guard) {
  const { client, isLoading } = useClientAuth();
  if (isLoading) return <FullScreenLoader label={translate('Loading your portal...')} />;
  if (!client) return <Redirect to="/client/login" />;
  return children;
}

export function RequireAdmin({ children }: Guard) {
  const { admin, isLoading } = useAdminAuth();
  if (isLoading) return <FullScreenLoader label={translate('Loading Admin…')} />;
  if (!admin) return <Redirect to="/admin/login" />;
  return children;
}

export function PracticeAdminLock({ children }: Guard) {
  const { consoleActive } = useWorkspace();
  const { pathname } = useLocation();
  if (consoleActive && !isConsolePath(pathname) && !isConsoleExempt(pathname)) return <Redirect to="/practice-admin" />;
  return children;
}

export function TraineeArea({ children }: Guard) {
  const { therapist } = useAuth();
  if (therapist && !isTrainee(therapist) && !isAssociate(therapist)) return <Redirect to="/dashboard" />;
  if (traineeNeedsOnboarding(therapist)) return <Redirect to="/t/welcome" />;
  return children;
}

export function AssociateArea({ children }: Guard) {
  const { therapist } = useAuth();
  if (therapist && !isAssociate(therapist)) return <Redirect to="/dashboard" />;
  if (associateNeedsOnboarding(therapist)) return <Redirect to="/a/welcome" />;
  return children;
}

export function NotForTrainees({ children, mobile }: HomeGuard) {
  const { therapist } = useAuth();
  const home = useHome(mobile);
  return isTrainee(therapist) ? <Redirect to={home} /> : children;
}

export function LicensedOnly({ children, mobile }: HomeGuard) {
  const { therapist } = useAuth();
  const home = useHome(mobile);
  return isLicensed(therapist) ? children : <Redirect to={home} />;
}

export function PracticeConsoleOnly({ children, mobile }: HomeGuard) {
  const { therapist } = useAuth();
  const home = useHome(mobile);
  return mayUsePracticeConsole(therapist) ? children : <Redirect to={home} />;
}

export function MobileRedirect({ children, to }: Guard & { to: string }) {
  const { mobile } = useWorkspace();
  const { search } = useLocation();
  return mobile ? <Redirect to={to + search} /> : children;
}

// The query travels with the phone redirect: a link to a chart's Safety tab must open that tab.
export function ChartMobileRedirect({ children }: Guard) {
  const { mobile } = useWorkspace();
  const { id = '' } = useParams();
  const { search } = useLocation();
  return mobile ? <Redirect to={`/m/clients/${id}${search}`} /> : children;
}

export function SessionMobileRedirect({ children }: Guard) {
  const { mobile } = useWorkspace();
  const { id = '', sessionId } = useParams();
  const { search } = useLocation();
  return mobile ? <Redirect to={`/m/clients/${id}/session/${sessionId ?? 'new'}${search}`} /> : children;
}

export function ToolMobileRedirect({ children, tool }: Guard & { tool: string }) {
  const { mobile } = useWorkspace();
  const { id = '' } = useParams();
  const { search } = useLocation();
  return mobile ? <Redirect to={`/m/clients/${id}/${tool}${search}`} /> : children;
}

export function HomeRedirect({ mobile }: { mobile?: boolean }) {
  return <Redirect to={useHome(mobile)} />;
}

export function BriefRedirect({ mobile }: { mobile?: boolean }) {
  const home = useHome(mobile);
  const { search } = useLocation();
  if (new URLSearchParams(search).has('appointment')) return <Redirect to={(mobile ? '/m/schedule' : '/schedule') + search} />;
  return <Redirect to={home} />;
}
