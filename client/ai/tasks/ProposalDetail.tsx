import { Alert, Badge, Button, Group, List, Paper, Stack, Text, Textarea, Timeline, Title } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { Markdown } from '../../core/lib/Markdown';
import { ServiceText } from '../../core/ui/ServiceText';
import { actionLabel, canDecide, kindOf, kindTitle } from './proposals.logic';
import { ProposalTitle } from './states';
import type { Decision, Proposal } from './types';

const shown = (label: { text: string; known: boolean }) => (label.known ? translate(label.text) : label.text);

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <Stack gap={4}>
      <Text size="xs" fw={700} c="dimmed" tt="uppercase">
        {title}
      </Text>
      {children}
    </Stack>
  );
}

/** One proposal in full, with the decision controls while it still waits. */
export function ProposalDetail({
  proposal,
  busy,
  failure,
  onDecide,
}: {
  proposal: Proposal;
  busy: boolean;
  failure: string | null;
  onDecide: (decision: Decision, feedback: string) => void;
}) {
  const [feedback, setFeedback] = useState('');
  const actions = proposal.proposed_actions ?? [];
  const events = proposal.events ?? [];
  const open = canDecide(proposal);
  return (
    <Paper withBorder radius="md" p="md" data-testid="proposal-detail">
      <Stack gap="md">
        <Stack gap={4}>
          <Group gap="xs">
            <Badge variant="light">{shown(kindTitle(kindOf(proposal)))}</Badge>
            <Badge variant="outline" color={proposal.status === 'failed' ? 'red' : proposal.status === 'done' ? 'teal' : 'gray'}>
              <ServiceText>{proposal.status || 'proposed'}</ServiceText>
            </Badge>
          </Group>
          <Title order={3} style={{ overflowWrap: 'anywhere' }}>
            <ProposalTitle proposal={proposal} />
          </Title>
        </Stack>
        {proposal.summary_md?.trim() && (
          <Section title={translate('Summary')}>
            <Markdown>{proposal.summary_md}</Markdown>
          </Section>
        )}
        {proposal.recommendation?.trim() && (
          <Section title={translate('Nuvo recommends')}>
            <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
              <ServiceText>{proposal.recommendation}</ServiceText>
            </Text>
          </Section>
        )}
        <Section title={translate('Proposed actions')}>
          {actions.length ? (
            <List size="sm" spacing={4}>
              {actions.map((action, index) => (
                <List.Item key={index}>
                  <ServiceText>{shown(actionLabel(action))}</ServiceText>
                </List.Item>
              ))}
            </List>
          ) : (
            <Text size="sm" c="dimmed">
              {translate('No actions listed.')}
            </Text>
          )}
        </Section>
        {proposal.result_md?.trim() && (
          <Section title={translate('Result')}>
            <Markdown>{proposal.result_md}</Markdown>
          </Section>
        )}
        {proposal.error?.trim() && (
          <Alert color="red" variant="light" title={translate('Failed')}>
            <ServiceText>{proposal.error}</ServiceText>
          </Alert>
        )}
        {open && (
          <Stack gap="xs">
            <Textarea
              label={translate('Tell Nuvo what to change before re-proposing')}
              autosize
              minRows={2}
              maxLength={2000}
              value={feedback}
              onChange={(event) => setFeedback(event.currentTarget.value)}
            />
            <Group gap="xs">
              <Button loading={busy} onClick={() => onDecide('accept', feedback.trim())}>
                {translate('Accept')}
              </Button>
              <Button variant="default" color="red" disabled={busy} onClick={() => onDecide('deny', feedback.trim())}>
                {translate('Deny')}
              </Button>
              <Button variant="light" disabled={busy || !feedback.trim()} onClick={() => onDecide('reiterate', feedback.trim())}>
                {translate('Reiterate')}
              </Button>
            </Group>
          </Stack>
        )}
        {failure && (
          <Alert color="red" variant="light" role="alert">
            {failure}
          </Alert>
        )}
        {events.length > 0 && (
          <Section title={translate('Timeline')}>
            <Timeline bulletSize={10} lineWidth={2}>
              {events.map((event) => (
                <Timeline.Item
                  key={event.id}
                  title={
                    <Text size="sm" fw={600}>
                      <ServiceText>{(event.event_type ?? '').replaceAll('_', ' ')}</ServiceText>
                    </Text>
                  }
                >
                  {event.detail && (
                    <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
                      <ServiceText>{event.detail}</ServiceText>
                    </Text>
                  )}
                  {event.created_at && (
                    <Text size="xs" c="dimmed">
                      {formatInstant(event.created_at)}
                    </Text>
                  )}
                </Timeline.Item>
              ))}
            </Timeline>
          </Section>
        )}
      </Stack>
    </Paper>
  );
}
