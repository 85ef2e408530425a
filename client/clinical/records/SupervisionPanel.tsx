import { Badge, Button, Group, SegmentedControl, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { displayName } from '../../core/lib/displayName';
import type { ChartPanelProps } from '../chart';
import { send } from './api';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';

interface Item {
  id: number;
  title: string;
  details: string;
  priority: string;
  status?: string;
  created_at: string;
}

/** Not-yet-discussed items first, then the newest. */
export const supervisionOrder = (items: Item[]) =>
  [...items].sort(
    (a, b) => Number(a.status === 'discussed') - Number(b.status === 'discussed') || b.created_at.localeCompare(a.created_at),
  );

/** What a trainee or associate wants to raise in supervision about this client. */
export function SupervisionPanel({ patient }: ChartPanelProps) {
  const { query, act, busy } = usePanelData<{ items: Item[] }>(
    patient.id,
    'supervision',
    `/agent/trainee/supervision-items?patient_id=${patient.id}`,
  );
  const [adding, setAdding] = useState(false);
  const defaultTitle = () => translate('About {name}', { name: displayName(patient) });
  const [draft, setDraft] = useState({ title: '', details: '', priority: 'normal' });
  const [error, setError] = useState<string | null>(null);
  const items = supervisionOrder(query.data?.items ?? []);

  const add = async () => {
    const body = {
      title: draft.title.trim() || defaultTitle(),
      details: draft.details.trim(),
      patient_id: patient.id,
      source: 'manual',
      priority: draft.priority,
    };
    const failed = await act(
      () => send('POST', '/agent/trainee/supervision-items', body, phrase('Could not add.')),
      phrase('Could not add.'),
    );
    setError(failed);
    if (!failed) {
      setAdding(false);
      setDraft({ title: '', details: '', priority: 'normal' });
    }
  };

  return (
    <PanelCard
      title={translate('Supervision')}
      subtitle={translate('Questions about this client to bring to your supervisor.')}
      count={items.length}
      testId="supervision-panel"
      state={query}
      actions={
        !adding && (
          <Button size="xs" variant="light" onClick={() => setAdding(true)}>
            {translate('+ Bring to supervision')}
          </Button>
        )
      }
    >
      {adding && (
        <Stack gap="xs">
          <TextInput
            label={translate('Title')}
            placeholder={defaultTitle()}
            value={draft.title}
            onChange={(e) => setDraft({ ...draft, title: e.currentTarget.value })}
          />
          <Textarea
            label={translate('Details')}
            required
            autosize
            minRows={2}
            value={draft.details}
            onChange={(e) => setDraft({ ...draft, details: e.currentTarget.value })}
          />
          <SegmentedControl
            size="xs"
            value={draft.priority}
            onChange={(priority) => setDraft({ ...draft, priority })}
            data={[
              { value: 'low', label: translate('Low') },
              { value: 'normal', label: translate('Normal') },
              { value: 'high', label: translate('High') },
            ]}
          />
          <Group gap="xs">
            <Button size="xs" loading={busy} disabled={!draft.details.trim()} onClick={() => void add()}>
              {translate('Add')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setAdding(false)}>
              {translate('Cancel')}
            </Button>
          </Group>
        </Stack>
      )}
      <ActionError message={error} />
      {items.length === 0 && !adding && <EmptyLine>{translate('Nothing to bring to supervision yet.')}</EmptyLine>}
      {items.map((item) => (
        <Stack key={item.id} gap={2}>
          <Group gap="xs">
            <Text size="sm" fw={600}>
              {item.title}
            </Text>
            {item.priority === 'high' && (
              <Badge size="xs" color="red" variant="light">
                {translate('High')}
              </Badge>
            )}
            {item.status === 'discussed' && (
              <Badge size="xs" color="gray" variant="light">
                {translate('Discussed')}
              </Badge>
            )}
          </Group>
          <Text size="sm">{item.details}</Text>
          <Text size="xs" c="dimmed">
            {formatInstant(item.created_at)}
          </Text>
        </Stack>
      ))}
    </PanelCard>
  );
}

export default SupervisionPanel;
