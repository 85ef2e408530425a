import { Anchor, Group } from '@mantine/core';
import { Link, Navigate, useNavigate } from 'react-router';
import { useClientAuth } from '../../core/auth/ClientAuthProvider';
import { AuthLayout } from '../../core/auth/pages/AuthLayout';
import { DoorLinks } from '../../core/auth/pages/DoorLinks';
import { PasswordSignInForm } from '../../core/auth/pages/PasswordSignInForm';
import { asAccountRecord, type ClientRecord } from '../../core/auth/types';
import { DesktopAuthLayout } from '../../core/desktop/DesktopAuthLayout';
import { isDesktopApp } from '../../core/desktop/host';
import { t, translate } from '../../core/i18n';

/** "/client/login": the portal's password sign-in, in the desktop design inside the desktop window. */
export function ClientLogin() {
  const { client, isLoading, login } = useClientAuth();
  const navigate = useNavigate();
  const desktop = isDesktopApp();
  const Layout = desktop ? DesktopAuthLayout : AuthLayout;

  if (!isLoading && client) return <Navigate to="/client/home" replace />;

  return (
    <Layout eyebrow={translate('Client portal')} title={t('auth.welcome_back')} footer={<DoorLinks desktop={desktop} />}>
      <PasswordSignInForm
        path="/client-auth/login"
        read={(body) => asAccountRecord<ClientRecord>(body.client)}
        onSignedIn={({ token, record, refreshToken }) => {
          login(token, record, refreshToken);
          void navigate('/client/home', { replace: true });
        }}
      >
        <Group justify="space-between" mt={-8}>
          <Anchor component={Link} to="/portal/redeem" size="sm">
            {translate('Have an invite code?')}
          </Anchor>
          <Anchor component={Link} to="/client/reset-password" size="sm">
            {t('auth.forgot_password')}
          </Anchor>
        </Group>
        <Anchor component={Link} to="/client/resources" size="sm" c="red" data-testid="login-get-help">
          {translate('Need help now? Crisis lines')}
        </Anchor>
      </PasswordSignInForm>
    </Layout>
  );
}

export default ClientLogin;
