import { Alert, Button, Card, Group, Stack, Text, Textarea } from '@mantine/core';
import type { ReactNode } from 'react';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { closeoutTitle } from './proposals.logic';
import type { Proposal } from './types';

/** A list that could not load: the sentence, and a way to ask again. */
export function LoadFailure({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <Alert color="red" variant="light">
      <Group justify="space-between">
        <Text size="sm">{message}</Text>
        <Button size="compact-sm" variant="default" onClick={onRetry}>
          {translate('Retry')}
        </Button>
      </Group>
    </Alert>
  );
}

export function EmptyList({ icon, title }: { icon: ReactNode; title: string }) {
  return (
    <Card withBorder radius="md" p="xl">
      <Stack align="center" gap={4}>
        {icon}
        <Text fw={600}>{title}</Text>
        <Text size="sm" c="dimmed" ta="center">
          {translate('When Nuvo prepares work that needs your decision, it appears here.')}
        </Text>
      </Stack>
    </Card>
  );
}

/** What Nuvo should change, sent trimmed; a blank change cannot be sent. */
export function ChangeRequest({
  submitLabel,
  busy,
  onSubmit,
  onCancel,
}: {
  submitLabel: string;
  busy: boolean;
  onSubmit: (feedback: string) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState('');
  return (
    <Stack gap={6}>
      <Textarea
        label={translate('Tell Nuvo what to change')}
        autosize
        minRows={2}
        maxLength={2000}
        value={text}
        onChange={(event) => setText(event.currentTarget.value)}
        autoFocus
      />
      <Group gap="xs">
        <Button size="xs" loading={busy} disabled={!text.trim()} onClick={() => onSubmit(text.trim())}>
          {submitLabel}
        </Button>
        <Button size="xs" variant="subtle" disabled={busy} onClick={onCancel}>
          {translate('Cancel')}
        </Button>
      </Group>
    </Stack>
  );
}

/** A proposal's title: the service's words, except where the client can word it in the user's locale. */
export function ProposalTitle({ proposal }: { proposal: Proposal }) {
  const closeout = closeoutTitle(proposal);
  if (!closeout) return <ServiceText>{proposal.title || translate('Proposal')}</ServiceText>;
  const date = formatCalendarDate(closeout.date);
  return (
    <>
      {closeout.name
        ? translate("Close out {name}'s session of {date}", { name: closeout.name, date })
        : translate('Close out the session of {date}', { date })}
    </>
  );
}
