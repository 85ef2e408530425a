import { Anchor } from '@mantine/core';
import { Link, Navigate, useNavigate } from 'react-router';
import { useAdminAuth } from '../auth/AdminAuthProvider';
import { AuthLayout } from '../auth/pages/AuthLayout';
import { PasswordSignInForm } from '../auth/pages/PasswordSignInForm';
import { asAccountRecord, type AdminRecord } from '../auth/types';
import { translate } from '../i18n';

/** "/admin/login": the platform administrator's own door, apart from the clinicians' and clients'. */
export function AdminLogin() {
  const { admin, isLoading, adminLogin } = useAdminAuth();
  const navigate = useNavigate();

  if (!isLoading && admin) return <Navigate to="/admin" replace />;

  return (
    <AuthLayout
      eyebrow={translate('Platform administration')}
      title={translate('Administrator sign-in')}
      footer={
        <Anchor component={Link} to="/login" size="sm">
          {translate('Clinician sign-in')}
        </Anchor>
      }
    >
      <PasswordSignInForm
        path="/auth/admin-login"
        read={(body) => asAccountRecord<AdminRecord>(body.admin)}
        onSignedIn={({ token, record, refreshToken }) => {
          adminLogin(token, record, refreshToken);
          void navigate('/admin', { replace: true });
        }}
      />
    </AuthLayout>
  );
}

export default AdminLogin;
