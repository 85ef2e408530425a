import type { ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import { isNativeMobile } from '../api/platform';
import { useAuth } from '../auth/AuthProvider';
import { ForgotPasswordPage } from '../auth/pages/ForgotPasswordPage';
import { LoginPage } from '../auth/pages/LoginPage';
import { RegisterPage } from '../auth/pages/RegisterPage';
import { ResetPasswordPage } from '../auth/pages/ResetPasswordPage';
import { SignedInLanding } from '../auth/pages/SignedInLanding';
import { VerifyEmailPage } from '../auth/pages/VerifyEmailPage';
import { landingPath } from '../auth/roles';

/** Sign-up pages are for visitors; a signed-in clinician goes on to their workspace. */
function VisitorsOnly({ children }: { children: ReactNode }) {
  const { therapist, isLoading } = useAuth();
  if (isLoading) return null;
  if (therapist) return <Navigate to={landingPath(therapist)} replace />;
  return children;
}

const SIGNED_IN_PATHS = ['/dashboard', '/practice-admin', '/a/dashboard', '/t/dashboard', '/m'];

/** The one route table: the sign-in pages and, for now, one landing for signed-in clinicians. */
export function AppRoutes() {
  const withMobile = (path: string) => [path, `/m${path}`];
  return (
    <Routes>
      <Route path="/" element={<Navigate to={isNativeMobile() ? '/m/login' : '/login'} replace />} />
      {[...withMobile('/login'), ...withMobile('/staff/login')].map((path) => (
        <Route key={path} path={path} element={<LoginPage />} />
      ))}
      {withMobile('/register').map((path) => (
        <Route key={path} path={path} element={<VisitorsOnly><RegisterPage /></VisitorsOnly>} />
      ))}
      {withMobile('/forgot-password').map((path) => (
        <Route key={path} path={path} element={<VisitorsOnly><ForgotPasswordPage /></VisitorsOnly>} />
      ))}
      {withMobile('/reset-password').map((path) => (
        <Route key={path} path={path} element={<ResetPasswordPage />} />
      ))}
      {withMobile('/verify-email').map((path) => (
        <Route key={path} path={path} element={<VerifyEmailPage />} />
      ))}
      {SIGNED_IN_PATHS.map((path) => (
        <Route key={path} path={path} element={<SignedInLanding />} />
      ))}
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
