import { Alert, Badge, Button, Checkbox, Group, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import type { ChartPanelProps } from '../chart';
import { recordKeys, send } from './api';
import { ActionError, PanelCard, usePanelData } from './PanelCard';

interface Clarity {
  items: { key: string; label: string; status: 'signed' | 'sent' | 'revoked' | 'missing' }[];
  missing_keys: string[];
  ai_consent: { consent: boolean; declined: boolean };
  ai_paused: boolean;
  cancellation_policy_reviewed: boolean;
}

const COLOR: Record<string, string> = { signed: 'teal', sent: 'blue', revoked: 'red', missing: 'orange' };
const LABEL: Record<string, string> = {
  signed: phrase('Signed'),
  sent: phrase('Sent'),
  revoked: phrase('Revoked'),
  missing: phrase('Missing'),
};

/** Where each consent stands, AI consent, and the cancellation policy review, at a glance. */
export function ConsentClarityPanel({ patient }: ChartPanelProps) {
  const { query, act, busy } = usePanelData<Clarity>(patient.id, 'consent-clarity', `/patients/${patient.id}/consent-clarity`);
  const queryClient = useQueryClient();
  const [error, setError] = useState<string | null>(null);
  const data = query.data;
  const sendMissing = async () => {
    setError(
      await act(
        () =>
          send(
            'POST',
            '/signatures/packet',
            { patient_id: patient.id, title: translate('Missing consent packet'), template_keys: data?.missing_keys ?? [] },
            phrase('Could not send missing consent.'),
          ),
        phrase('Could not send missing consent.'),
      ),
    );
    for (const name of ['signatures', 'packets']) void queryClient.invalidateQueries({ queryKey: recordKeys.panel(patient.id, name) });
  };
  const aiConsent = async (body: Record<string, boolean>) =>
    setError(
      await act(
        () => send('POST', `/patients/${patient.id}/ai-consent`, body, phrase('Could not update AI consent.')),
        phrase('Could not update AI consent.'),
      ),
    );
  const policy = async (reviewed: boolean) =>
    setError(
      await act(
        () =>
          send('POST', `/patients/${patient.id}/cancellation-policy-reviewed`, { reviewed }, phrase('Could not update the policy review.')),
        phrase('Could not update the policy review.'),
      ),
    );

  return (
    <PanelCard
      title={translate('Consent clarity')}
      subtitle={translate('What this client has agreed to, and what is still missing.')}
      testId="consent-clarity-panel"
      state={query}
    >
      {data && (
        <Stack gap="xs">
          <Group gap="xs">
            {data.items.map((item) => (
              <Badge key={item.key} variant="light" tt="none" color={COLOR[item.status] ?? 'gray'} data-testid={`consent-${item.key}`}>
                {item.label}: {translate(LABEL[item.status] ?? item.status)}
              </Badge>
            ))}
          </Group>
          {data.missing_keys.length > 0 && (
            <Group>
              <Button size="xs" variant="light" loading={busy} onClick={() => void sendMissing()}>
                {translate('Send missing consent')}
              </Button>
            </Group>
          )}
          <Group justify="space-between" wrap="wrap">
            <Text size="sm">
              {translate('AI consent')}:{' '}
              <Text span fw={600}>
                {data.ai_consent.consent
                  ? translate('Given')
                  : data.ai_consent.declined
                    ? translate('Declined')
                    : translate('Not recorded')}
              </Text>
            </Text>
            <Group gap={4}>
              {!data.ai_consent.consent && (
                <Button size="compact-xs" variant="light" onClick={() => void aiConsent({ consent: true })}>
                  {translate('Record client consent')}
                </Button>
              )}
              {!data.ai_consent.consent && !data.ai_consent.declined && (
                <Button size="compact-xs" variant="subtle" onClick={() => void aiConsent({ consent: false, declined: true })}>
                  {translate('Record decline')}
                </Button>
              )}
              {data.ai_consent.declined && (
                <Button size="compact-xs" variant="subtle" onClick={() => void aiConsent({ consent: false })}>
                  {translate('Undo decline')}
                </Button>
              )}
            </Group>
          </Group>
          {!data.ai_consent.consent && !data.ai_consent.declined && (
            <Alert color="yellow" variant="light" p="xs">
              {translate('Patient-specific AI is paused until consent is documented.')}
            </Alert>
          )}
          <Checkbox
            size="sm"
            label={translate('Cancellation policy reviewed verbally')}
            checked={data.cancellation_policy_reviewed}
            onChange={(e) => void policy(e.currentTarget.checked)}
          />
          <ActionError message={error} />
        </Stack>
      )}
    </PanelCard>
  );
}

export default ConsentClarityPanel;
