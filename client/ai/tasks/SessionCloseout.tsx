import { Alert, Badge, Button, Card, Group, Loader, Stack, Text } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { Markdown } from '../../core/lib/Markdown';
import { ServiceText } from '../../core/ui/ServiceText';
import { ChangeRequest } from './states';
import { decideProposal, fetchCloseout, proposalKeys } from './api';
import { canDecide, codingLine } from './proposals.logic';
import type { Closeout, Decision } from './types';

function Line({ label, value, missing, note }: { label: string; value: string | null | undefined; missing: string; note?: string }) {
  const text = value?.trim();
  return (
    <Stack gap={0}>
      <Text size="xs" fw={700} c="dimmed" tt="uppercase">
        {label}
      </Text>
      <Text size="sm" c={text ? undefined : 'dimmed'} style={{ overflowWrap: 'anywhere' }}>
        {text ? <ServiceText>{text}</ServiceText> : missing}
      </Text>
      {note && (
        <Text size="xs" c="dimmed">
          {note}
        </Text>
      )}
    </Stack>
  );
}

function riskText(closeout: Closeout): string {
  const level = closeout.risk_level?.trim();
  const risk = level ? translate('Risk level: {level}', { level }) : translate('Risk: Not assessed');
  return closeout.risk_flag ? `${risk} · ${translate('review the safety plan')}` : risk;
}

/** After a note is signed: what the session leaves behind, approved or revised in one place. */
export default function SessionCloseout({ sessionId, signedAt = '' }: { sessionId: number; signedAt?: string }) {
  const queryClient = useQueryClient();
  const key = proposalKeys.closeout(sessionId, signedAt);
  const closeout = useQuery({ queryKey: key, queryFn: () => fetchCloseout(sessionId) });
  const [revising, setRevising] = useState(false);
  const decide = useMutation({
    mutationFn: ({ id, decision, feedback = '' }: { id: string; decision: Decision; feedback?: string }) =>
      decideProposal(id, decision, feedback, translate('Could not update this proposal.')),
    onSuccess: (proposal) => {
      if (proposal) queryClient.setQueryData(key, proposal);
      setRevising(false);
      void queryClient.invalidateQueries({ queryKey: proposalKeys.all });
    },
  });

  const proposal = closeout.data;
  const c: Closeout = proposal?.closeout ?? {};
  return (
    <Card withBorder radius="md" padding="md" data-testid="session-closeout">
      <Stack gap="sm">
        <Group justify="space-between">
          <Text fw={700}>{translate('Session closeout')}</Text>
          {proposal && !canDecide(proposal) && (
            <Badge variant="light" color={proposal.status === 'done' ? 'teal' : 'gray'}>
              <ServiceText>{proposal.status}</ServiceText>
            </Badge>
          )}
        </Group>
        {closeout.isPending ? (
          <Loader size="sm" aria-label={translate('Loading')} />
        ) : closeout.isError || !proposal ? (
          <Alert color="red" variant="light">
            <Group justify="space-between">
              <Text size="sm">
                {closeout.error instanceof Error && closeout.error.message
                  ? closeout.error.message
                  : translate('Could not load the closeout.')}
              </Text>
              <Button size="compact-sm" variant="default" onClick={() => void closeout.refetch()}>
                {translate('Retry')}
              </Button>
            </Group>
          </Alert>
        ) : (
          <>
            <Line label={translate('Clinical note')} value={c.clinical_note} missing={translate('Not recorded')} />
            <Line label={translate('Goals')} value={c.goals} missing={translate('Not recorded')} />
            <Line label={translate('Plan progress')} value={c.progress} missing={translate('Not recorded')} />
            <Line label={translate('Homework')} value={c.homework} missing={translate('None recorded')} />
            <Line label={translate('Follow-up task')} value={c.follow_up_task} missing={translate('None')} />
            <Line label={translate('Risk')} value={riskText(c)} missing="" />
            <Line label={translate('Supervision')} value={c.supervision_flag} missing={translate('Not recorded')} />
            <Line label={translate('Coding')} value={codingLine(c.cpt_code, c.icd10_codes)} missing={translate('Not coded')} />
            <Line
              label={translate('Billing')}
              value={[c.billing_route, c.billing_state].filter((part) => part?.trim()).join(' · ')}
              missing={translate('No billing draft')}
              note={translate('Nothing is submitted automatically.')}
            />
            <Line
              label={translate('Next appointment')}
              value={c.next_appointment ? formatInstant(c.next_appointment) : null}
              missing={translate('Not booked')}
            />
            {proposal.result_md?.trim() && <Markdown>{proposal.result_md}</Markdown>}
            {proposal.error?.trim() && (
              <Alert color="red" variant="light">
                <ServiceText>{proposal.error}</ServiceText>
              </Alert>
            )}
            {canDecide(proposal) &&
              (revising ? (
                <ChangeRequest
                  submitLabel={translate('Revise proposal')}
                  busy={decide.isPending}
                  onSubmit={(feedback) => decide.mutate({ id: proposal.id, decision: 'reiterate', feedback })}
                  onCancel={() => setRevising(false)}
                />
              ) : (
                <Group gap="xs">
                  <Button size="xs" loading={decide.isPending} onClick={() => decide.mutate({ id: proposal.id, decision: 'accept' })}>
                    {translate('Approve closeout')}
                  </Button>
                  <Button size="xs" variant="default" disabled={decide.isPending} onClick={() => setRevising(true)}>
                    {translate('Revise proposal')}
                  </Button>
                </Group>
              ))}
            {decide.isError && (
              <Alert color="red" variant="light" p="xs" role="alert">
                {decide.error instanceof Error && decide.error.message
                  ? decide.error.message
                  : translate('Could not update this proposal.')}
              </Alert>
            )}
          </>
        )}
      </Stack>
    </Card>
  );
}
