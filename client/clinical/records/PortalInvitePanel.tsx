import { Badge, Button, Code, Group, Text } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { formatInstant } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import type { ChartPanelProps } from '../chart';
import { send } from './api';
import { ActionError, PanelCard, usePanelData } from './PanelCard';
import { daysLeft } from './records.logic';

interface Invite {
  id: number;
  code: string | null;
  status: string;
  expires_at: string;
}
interface InviteState {
  invites: Invite[];
  linked: { claimed_email: string; claimed_at: string } | null;
}

/** The client's way into the portal: a code to redeem, or the login already linked. */
export function PortalInvitePanel({ patient }: ChartPanelProps) {
  const { query, act, busy } = usePanelData<InviteState>(patient.id, 'portal-invite', `/client-invites?patient_id=${patient.id}`);
  const { confirm, dialogs } = useDialogs();
  // A code is shown once, when it is made; the service keeps only its fingerprint.
  const [fresh, setFresh] = useState<Invite | null>(null);
  const [copied, setCopied] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The list holds every invite the chart has had; the one to show is the newest still open.
  const pending = query.data?.invites.find((invite) => invite.status === 'pending') ?? null;
  const linked = query.data?.linked ?? null;

  const generate = async () => {
    setCopied(false);
    const failed = await act(async () => {
      const answer = await send<{ invite: Invite }>('POST', '/client-invites', { patient_id: patient.id }, phrase('Could not add.'));
      setFresh(answer.invite);
    }, phrase('Could not add.'));
    setError(failed);
  };
  const revoke = async (invite: Invite) => {
    setFresh(null);
    setError(
      await act(() => send('DELETE', `/client-invites/${invite.id}`, undefined, phrase('Could not delete.')), phrase('Could not delete.')),
    );
  };
  const unlink = async () => {
    if (!(await confirm({ title: translate('Unlink'), message: translate('Unlink portal account?'), danger: true }))) return;
    setError(
      await act(
        () => send('POST', '/client-invites/unlink', { patient_id: patient.id }, phrase('Could not update.')),
        phrase('Could not update.'),
      ),
    );
  };
  const shown = fresh && pending && fresh.id === pending.id ? fresh : null;

  return (
    <PanelCard title={translate('Client portal')} testId="portal-invite-panel" state={query}>
      {dialogs}
      {linked ? (
        <Group justify="space-between">
          <Text size="sm">
            <Badge color="teal" variant="light" mr="xs">
              {translate('Linked')}
            </Badge>
            {translate('{email} since {date}', {
              email: linked.claimed_email,
              date: formatInstant(linked.claimed_at, { dateStyle: 'medium' }),
            })}
          </Text>
          <Button size="xs" variant="subtle" color="red" onClick={() => void unlink()}>
            {translate('Unlink')}
          </Button>
        </Group>
      ) : pending ? (
        <Group justify="space-between" wrap="wrap">
          <Group gap="xs">
            {shown?.code ? <Code fz="lg">{shown.code}</Code> : <Text size="sm">{translate('Invite code issued.')}</Text>}
            <Text size="xs" c="dimmed">
              {translate('{n} days left', { n: daysLeft(pending.expires_at, new Date()) })}
            </Text>
          </Group>
          <Group gap={4}>
            {shown?.code && (
              <Button size="xs" variant="light" onClick={() => void copyText(shown.code ?? '').then((ok) => setCopied(ok))}>
                {copied ? translate('Copied') : translate('Copy')}
              </Button>
            )}
            {!shown && (
              <Button size="xs" variant="default" loading={busy} onClick={() => void generate()}>
                {translate('New code')}
              </Button>
            )}
            <Button size="xs" variant="subtle" color="red" onClick={() => void revoke(pending)}>
              {translate('Revoke')}
            </Button>
          </Group>
        </Group>
      ) : (
        <Group justify="space-between">
          <Text size="sm" c="dimmed">
            {translate('Not linked to a portal account yet.')}
          </Text>
          <Button size="xs" variant="light" loading={busy} onClick={() => void generate()}>
            {translate('Generate invite code')}
          </Button>
        </Group>
      )}
      <ActionError message={error} />
    </PanelCard>
  );
}

export default PortalInvitePanel;
