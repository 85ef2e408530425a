import { Navigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { associateNeedsOnboarding, isAssociate, isTrainee } from '../auth/roles';
import { isDesktopHost } from '../desktop/host';
import { isNativeMobile } from '../mobile/shell';
import { Page } from './Page';
import { useWorkspace } from './useWorkspace';
import { chooseDashboard } from './workspace.logic';

/** "/": the public landing page in a browser; the apps open on their sign-in page. */
export function RootEntry() {
  if (isNativeMobile()) return <Navigate to="/m/login" replace />;
  if (isDesktopHost()) return <Navigate to="/login" replace />;
  return <Page name="Landing" />;
}

/** "/dashboard": the console, onboarding, the role's own dashboard, or the phone home. */
export function DashboardChooser() {
  const choice = chooseDashboard(useWorkspace());
  if ('redirect' in choice) return <Navigate to={choice.redirect} replace />;
  return <Page name={choice.page} />;
}

export function TraineeWelcomeGate() {
  const { therapist } = useAuth();
  if (therapist && !isTrainee(therapist)) return <Navigate to="/dashboard" replace />;
  return <Page name="TraineeWelcome" />;
}

export function AssociateWelcomeGate() {
  const { therapist } = useAuth();
  if (!isAssociate(therapist)) return <Navigate to="/dashboard" replace />;
  if (!associateNeedsOnboarding(therapist)) return <Navigate to="/a/dashboard" replace />;
  return <Page name="AssociateWelcome" />;
}

export function MobileTodayGate() {
  const { consoleActive } = useWorkspace();
  if (consoleActive) return <Navigate to="/m/practice-admin" replace />;
  return <Page name="MobileToday" />;
}
