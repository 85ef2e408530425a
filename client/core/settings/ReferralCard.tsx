import { Button, Code, Group, Loader, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { getJson } from '../api/json';
import { phrase, translate } from '../i18n';
import { copyText } from '../lib/clipboard';
import { SettingsCard } from './cards';

const COPIED_MS = 2000;

/** The clinician's own code to hand a colleague; it comes with the settings answer. */
export function ReferralCard() {
  const settings = useQuery({
    queryKey: ['settings', 'referral-code'],
    queryFn: ({ signal }) => getJson<Record<string, unknown> | null>('/settings', { fallback: phrase('Could not load settings.'), signal }),
  });
  const [copied, setCopied] = useState(false);
  const [failed, setFailed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const raw = settings.data?.referral_code;
  const code = typeof raw === 'string' ? raw.trim() : '';

  const copy = async () => {
    setFailed(false);
    if (!(await copyText(code))) {
      setFailed(true);
      return;
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  return (
    <SettingsCard title={phrase('Your code')} description={phrase('One-time use, tied to your account.')}>
      <Group justify="space-between">
        {settings.isPending ? (
          <Loader size="sm" aria-label={translate('Loading')} />
        ) : code ? (
          <Code fz="md">{code}</Code>
        ) : (
          <Text size="sm" c={settings.isError ? 'red' : 'dimmed'} role={settings.isError ? 'alert' : undefined}>
            {settings.isError ? settings.error.message : translate('No referral code yet.')}
          </Text>
        )}
        <Button variant="default" onClick={() => void copy()} disabled={!code}>
          {copied ? translate('Copied!') : translate('Copy')}
        </Button>
      </Group>
      {failed && (
        <Text size="sm" c="red" role="alert">
          {translate('Could not copy. Select the code and copy it yourself.')}
        </Text>
      )}
    </SettingsCard>
  );
}
