import { Alert, Anchor, Button, Stack } from '@mantine/core';
import { useState, type FormEvent } from 'react';
import { Link, Navigate, useNavigate } from 'react-router';
import { jsonObject } from '../api/errors';
import { useAdminAuth } from '../auth/AdminAuthProvider';
import { AuthLayout } from '../auth/pages/AuthLayout';
import { CredentialFields } from '../auth/pages/CredentialFields';
import { postPublic, refusalText } from '../auth/signIn';
import { asAccountRecord, type AdminRecord } from '../auth/types';
import { t, translate } from '../i18n';

/** "/admin/login": the platform administrator's own door, apart from the clinicians' and clients'. */
export function AdminLogin() {
  const { admin, isLoading, adminLogin } = useAdminAuth();
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (!isLoading && admin) return <Navigate to="/admin" replace />;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    const fallback = translate('Unable to sign in.');
    try {
      const response = await postPublic('/auth/admin-login', { email: email.trim(), password });
      const body = await jsonObject(response);
      const record = asAccountRecord<AdminRecord>(body.admin);
      if (!response.ok || !record) {
        setError(refusalText(body, fallback));
        return;
      }
      adminLogin(
        typeof body.token === 'string' ? body.token : null,
        record,
        typeof body.refresh_token === 'string' ? body.refresh_token : null,
      );
      void navigate('/admin', { replace: true });
    } catch {
      setError(fallback);
    } finally {
      setBusy(false);
    }
  };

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
      <form onSubmit={(e) => void submit(e)} noValidate>
        <Stack gap="md">
          <CredentialFields email={email} password={password} onEmail={setEmail} onPassword={setPassword} />
          {error && (
            <Alert color="red" variant="light" role="alert">
              {error}
            </Alert>
          )}
          <Button type="submit" size="md" loading={busy} disabled={email.trim() === '' || password === ''}>
            {busy ? t('auth.signing_in') : t('auth.sign_in')}
          </Button>
        </Stack>
      </form>
    </AuthLayout>
  );
}

export default AdminLogin;
