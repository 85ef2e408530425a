import { PasswordInput, TextInput } from '@mantine/core';
import { t } from '../../i18n';

interface CredentialFieldsProps {
  email: string;
  password: string;
  onEmail: (value: string) => void;
  onPassword: (value: string) => void;
}

/** The email and password pair every sign-in form starts with, labelled and autofilled alike. */
export function CredentialFields({ email, password, onEmail, onPassword }: CredentialFieldsProps) {
  return (
    <>
      <TextInput
        label={t('auth.email')}
        type="email"
        autoComplete="email"
        value={email}
        onChange={(e) => onEmail(e.currentTarget.value)}
        required
        size="md"
      />
      <PasswordInput
        label={t('auth.password')}
        autoComplete="current-password"
        value={password}
        onChange={(e) => onPassword(e.currentTarget.value)}
        required
        size="md"
      />
    </>
  );
}
