import { Switch, Text } from '@mantine/core';
import { useState } from 'react';
import { sendJson } from '../api/json';
import { useAuth } from '../auth/AuthProvider';
import { phrase, translate } from '../i18n';
import { SettingsCard } from './cards';

/** Ghost-text completions in the note editor; the editor reads the switch from the clinician record. */
export function SmartComposeCard() {
  const { therapist, refreshTherapist } = useAuth();
  const [pending, setPending] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);
  const on = pending ?? therapist?.ai_autocomplete_enabled !== false;

  const toggle = async (next: boolean) => {
    setPending(next);
    setError(null);
    try {
      await sendJson('POST', '/settings', { ai_autocomplete_enabled: next }, { fallback: phrase('Could not save Smart Compose.') });
      // Saved: the record shows it at once, even if re-reading it fails.
      if (therapist) await refreshTherapist({ ...therapist, ai_autocomplete_enabled: next });
      await refreshTherapist();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setPending(null);
    }
  };

  return (
    <SettingsCard title={phrase('Smart Compose')} description={phrase('Suggestions that finish your sentences while you write notes.')}>
      <Switch
        label={translate('Suggest completions while I write')}
        checked={on}
        onChange={(event) => void toggle(event.currentTarget.checked)}
      />
      {error && (
        <Text size="sm" c="red" role="alert">
          {error}
        </Text>
      )}
    </SettingsCard>
  );
}
