import { Badge, Button, Card, Grid, Group, Loader, Stack, Text, Title } from '@mantine/core';
import { IconArrowLeft, IconSparkles } from '@tabler/icons-react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { decideProposal, fetchProposals, proposalKeys } from './api';
import { ProposalDetail } from './ProposalDetail';
import { EmptyList, LoadFailure, ProposalTitle } from './states';
import { anyInFlight, kindOf, kindTitle, selectedOf } from './proposals.logic';
import type { Decision, Proposal } from './types';

const RELOAD_MS = 3000;

function Row({ proposal, active, onSelect }: { proposal: Proposal; active: boolean; onSelect: () => void }) {
  const kind = kindTitle(kindOf(proposal));
  return (
    <Card
      withBorder
      padding="sm"
      radius="md"
      component="button"
      type="button"
      onClick={onSelect}
      aria-current={active ? 'true' : undefined}
      data-testid="proposal-row"
      style={{
        textAlign: 'start',
        cursor: 'pointer',
        width: '100%',
        borderColor: active ? 'var(--mantine-primary-color-filled)' : undefined,
      }}
    >
      <Stack gap={2} style={{ minWidth: 0 }}>
        <Group justify="space-between" wrap="nowrap" gap="xs">
          <Text size="xs" c="dimmed" truncate>
            {kind.known ? translate(kind.text) : kind.text}
          </Text>
          <Badge size="xs" variant="light" color={proposal.status === 'proposed' || !proposal.status ? 'violet' : 'gray'}>
            <ServiceText>{proposal.status || 'proposed'}</ServiceText>
          </Badge>
        </Group>
        <Text size="sm" fw={600} lineClamp={2} style={{ overflowWrap: 'anywhere' }}>
          <ProposalTitle proposal={proposal} />
        </Text>
        {proposal.created_at && (
          <Text size="xs" c="dimmed">
            {formatInstant(proposal.created_at)}
          </Text>
        )}
      </Stack>
    </Card>
  );
}

/** Every proposal with its detail; decisions are taken once, here or from "Needs you". */
export default function Proposals() {
  const phone = useLocation().pathname.startsWith('/m/');
  const queryClient = useQueryClient();
  const [params, setParams] = useSearchParams();
  const wanted = params.get('proposal');
  const [failure, setFailure] = useState<string | null>(null);
  const list = useQuery({
    queryKey: proposalKeys.list,
    queryFn: fetchProposals,
    refetchInterval: (query) => (anyInFlight(query.state.data ?? []) ? RELOAD_MS : false),
  });
  const proposals = list.data ?? [];
  const selected = selectedOf(proposals, wanted);
  const select = (id: string | null) => {
    setFailure(null);
    const next = new URLSearchParams(params);
    if (id) next.set('proposal', id);
    else next.delete('proposal');
    setParams(next, { replace: true });
  };

  const decision = useMutation({
    mutationFn: ({ id, choice, feedback }: { id: string; choice: Decision; feedback: string }) =>
      decideProposal(id, choice, feedback, translate('Decision failed.')),
    onMutate: () => setFailure(null),
    onSuccess: (answer) => {
      if (answer?.id) select(answer.id);
    },
    onError: (error) => setFailure(error instanceof Error && error.message ? error.message : translate('Decision failed.')),
    onSettled: () => queryClient.invalidateQueries({ queryKey: proposalKeys.all }),
  });

  const detail = selected && (
    <ProposalDetail
      key={selected.id}
      proposal={selected}
      busy={decision.isPending}
      failure={failure}
      onDecide={(choice, feedback) => decision.mutate({ id: selected.id, choice, feedback })}
    />
  );
  const header = (
    <Stack gap={0}>
      <Title order={phone ? 3 : 2}>{translate('Assistant Proposals')}</Title>
      <Text size="sm" c="dimmed">
        {translate('Review Nuvo recommendations, accept once, or ask for a revised proposal.')}
      </Text>
    </Stack>
  );

  let body: React.ReactNode;
  if (list.isPending) body = <Loader aria-label={translate('Loading')} />;
  else if (list.isError)
    body = (
      <LoadFailure
        message={list.error instanceof Error && list.error.message ? list.error.message : translate('Could not load proposals.')}
        onRetry={() => void list.refetch()}
      />
    );
  else if (!proposals.length)
    body = <EmptyList icon={<IconSparkles size={28} color="var(--mantine-color-dimmed)" />} title={translate('No proposals yet.')} />;
  else if (phone)
    body =
      wanted && selected ? (
        <Stack gap="sm">
          <Button variant="subtle" size="compact-sm" leftSection={<IconArrowLeft size={14} />} onClick={() => select(null)} w="fit-content">
            {translate('All proposals')}
          </Button>
          {detail}
        </Stack>
      ) : (
        <Stack gap="xs">
          {proposals.map((p) => (
            <Row key={p.id} proposal={p} active={false} onSelect={() => select(p.id)} />
          ))}
        </Stack>
      );
  else
    body = (
      <Grid gap="md">
        <Grid.Col span={{ base: 12, md: 4 }}>
          <Stack gap="xs">
            {proposals.map((p) => (
              <Row key={p.id} proposal={p} active={p.id === selected?.id} onSelect={() => select(p.id)} />
            ))}
          </Stack>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 8 }}>{detail}</Grid.Col>
      </Grid>
    );

  return (
    <Stack p={phone ? 'sm' : 'md'} gap="md">
      {header}
      {body}
    </Stack>
  );
}
