import { ActionIcon, Alert, Button, Card, Group, Loader, Stack, Text, Title } from '@mantine/core';
import { IconCircleCheck, IconRefresh } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { ChangeRequest, EmptyList, LoadFailure, ProposalTitle } from './states';
import { decideProposal, fetchWaiting, proposalKeys } from './api';
import { groupByKind, kindTitle } from './proposals.logic';
import type { Decision, Proposal } from './types';

function WaitingCard({ proposal, highlighted, onDecided }: { proposal: Proposal; highlighted: boolean; onDecided: () => void }) {
  const [editing, setEditing] = useState(false);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const count = proposal.proposed_actions?.length ?? 0;
  const text = proposal.recommendation?.trim() || proposal.summary_md?.trim() || '';

  const decide = async (decision: Decision, feedback = '') => {
    setBusy(true);
    setFailure(null);
    try {
      await decideProposal(proposal.id, decision, feedback, translate('Could not update this proposal.'));
      onDecided();
    } catch (error) {
      setFailure(error instanceof Error && error.message ? error.message : translate('Could not update this proposal.'));
      setBusy(false);
    }
  };

  return (
    <Card
      withBorder
      radius="md"
      padding="md"
      data-testid="needs-you-card"
      style={highlighted ? { borderColor: 'var(--mantine-primary-color-filled)', borderWidth: 2 } : undefined}
    >
      <Stack gap="xs">
        <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
          <ProposalTitle proposal={proposal} />
        </Text>
        {text && (
          <Text size="sm" c="dimmed" lineClamp={4} style={{ overflowWrap: 'anywhere', whiteSpace: 'pre-line' }}>
            <ServiceText>{text}</ServiceText>
          </Text>
        )}
        <Text size="xs" c="dimmed">
          {translate(count === 1 ? '{n} action ready' : '{n} actions ready', { n: count })}
        </Text>
        {editing && (
          <ChangeRequest
            submitLabel={translate('Save edit')}
            busy={busy}
            onSubmit={(feedback) => void decide('reiterate', feedback)}
            onCancel={() => setEditing(false)}
          />
        )}
        {!editing && (
          <Group gap="xs">
            <Button size="xs" loading={busy} onClick={() => void decide('accept')}>
              {translate('Approve')}
            </Button>
            <Button size="xs" variant="default" disabled={busy} onClick={() => setEditing(true)}>
              {translate('Edit')}
            </Button>
            <Button size="xs" variant="subtle" color="gray" disabled={busy} onClick={() => void decide('deny')}>
              {translate('Dismiss')}
            </Button>
          </Group>
        )}
        {failure && (
          <Alert color="red" variant="light" p="xs" role="alert">
            {failure}
          </Alert>
        )}
      </Stack>
    </Card>
  );
}

/** Only the decisions waiting on the clinician, by kind of work. */
export default function NeedsYou() {
  const phone = useLocation().pathname.startsWith('/m/');
  const highlighted = useSearchParams()[0].get('proposal');
  const queryClient = useQueryClient();
  const waiting = useQuery({ queryKey: proposalKeys.waiting, queryFn: fetchWaiting });
  const [decided, setDecided] = useState<ReadonlySet<string>>(new Set());
  const groups = groupByKind((waiting.data ?? []).filter((p) => !decided.has(p.id)));

  const onDecided = (id: string) => {
    setDecided((current) => new Set(current).add(id));
    void queryClient.invalidateQueries({ queryKey: proposalKeys.all });
  };

  let body: React.ReactNode;
  if (waiting.isPending) body = <Loader aria-label={translate('Loading')} />;
  else if (waiting.isError)
    body = <LoadFailure message={translate('Could not load work waiting for you.')} onRetry={() => void waiting.refetch()} />;
  else if (!groups.length)
    body = (
      <EmptyList
        icon={<IconCircleCheck size={28} color="var(--mantine-color-teal-6)" />}
        title={translate('Nothing needs you right now.')}
      />
    );
  else
    body = (
      <Stack gap="lg">
        {groups.map((group) => {
          const title = kindTitle(group.kind);
          return (
            <Stack key={group.kind} gap="xs" data-testid="needs-you-group">
              <Title order={phone ? 5 : 4}>{title.known ? translate(title.text) : <ServiceText>{title.text}</ServiceText>}</Title>
              {group.proposals.map((p) => (
                <WaitingCard key={p.id} proposal={p} highlighted={p.id === highlighted} onDecided={() => onDecided(p.id)} />
              ))}
            </Stack>
          );
        })}
      </Stack>
    );

  return (
    <Stack p={phone ? 'sm' : 'md'} gap="md" maw={phone ? undefined : 880}>
      <Group justify="space-between" align="flex-start" wrap="nowrap">
        <Stack gap={0}>
          <Title order={phone ? 3 : 2}>{translate('Needs you')}</Title>
          <Text size="sm" c="dimmed">
            {translate('Nuvo has prepared the work. Review only the decisions that need you.')}
          </Text>
        </Stack>
        {phone ? (
          <ActionIcon
            variant="default"
            size="lg"
            aria-label={translate('Refresh')}
            loading={waiting.isFetching && !waiting.isPending}
            onClick={() => void waiting.refetch()}
          >
            <IconRefresh size={16} />
          </ActionIcon>
        ) : (
          <Button
            variant="default"
            leftSection={<IconRefresh size={14} />}
            loading={waiting.isFetching && !waiting.isPending}
            onClick={() => void waiting.refetch()}
          >
            {translate('Refresh')}
          </Button>
        )}
      </Group>
      {body}
    </Stack>
  );
}
