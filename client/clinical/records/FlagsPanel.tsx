import { Badge, Button, Chip, Group, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import type { ChartPanelProps } from '../chart';
import { send, type Flag } from './api';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';

/** Mantine colours of the service's tones; a tone it does not know shows as amber. */
export const TONE_COLOR: Record<string, string> = { rose: 'red', amber: 'yellow', indigo: 'indigo', gray: 'gray', emerald: 'teal' };
export const toneColor = (tone: string) => TONE_COLOR[tone] ?? 'yellow';

const TYPE_LABELS: Record<string, string> = {
  high_risk: phrase('High risk'),
  safety_plan: phrase('Safety plan on file'),
  no_voicemail: phrase('No voicemail'),
  billing_hold: phrase('Billing hold'),
  interpreter: phrase('Needs interpreter'),
  mandated_reporting: phrase('Mandated reporting'),
  court_involved: phrase('Court involved'),
  custom: phrase('Custom'),
};

/** Sticky warnings on a chart: add with a type, resolve when they no longer hold. */
export function FlagsPanel({ patient }: ChartPanelProps) {
  const { query, act, busy } = usePanelData<{ flags: Flag[]; types: Record<string, { label: string }> }>(
    patient.id,
    'flags',
    `/patients/${patient.id}/flags`,
  );
  const [adding, setAdding] = useState(false);
  const [type, setType] = useState('high_risk');
  const [label, setLabel] = useState('');
  const [note, setNote] = useState('');
  const [error, setError] = useState<string | null>(null);
  const flags = query.data?.flags ?? [];
  const active = flags.filter((flag) => flag.status === 'active');
  const resolved = flags.filter((flag) => flag.status !== 'active');

  const add = async () => {
    if (type === 'custom' && !label.trim()) return setError(translate('Enter a label for the custom flag'));
    const failed = await act(
      () =>
        send(
          'POST',
          `/patients/${patient.id}/flags`,
          { flag_type: type, label: label.trim(), note: note.trim() },
          phrase('Failed to add flag'),
        ),
      phrase('Failed to add flag'),
    );
    setError(failed);
    if (!failed) {
      setAdding(false);
      setLabel('');
      setNote('');
    }
  };
  const resolve = async (flag: Flag) =>
    setError(
      await act(
        () => send('PATCH', `/patients/${patient.id}/flags/${flag.id}`, { status: 'resolved' }, phrase('Could not update.')),
        phrase('Could not update.'),
      ),
    );

  return (
    <PanelCard
      title={translate('Flags')}
      subtitle={translate('Sticky warnings shown across the chart.')}
      count={active.length}
      testId="flags-panel"
      state={query}
      actions={
        !adding && (
          <Button size="xs" variant="light" onClick={() => setAdding(true)}>
            {translate('Add flag')}
          </Button>
        )
      }
    >
      {adding && (
        <Stack gap="xs">
          <Chip.Group value={type} onChange={(value) => setType(value as string)}>
            <Group gap={6}>
              {Object.keys(query.data?.types ?? TYPE_LABELS).map((key) => (
                <Chip key={key} value={key} size="xs">
                  {translate(TYPE_LABELS[key] ?? key)}
                </Chip>
              ))}
            </Group>
          </Chip.Group>
          {type === 'custom' && (
            <TextInput label={translate('Label')} maxLength={80} value={label} onChange={(e) => setLabel(e.currentTarget.value)} />
          )}
          <Textarea
            label={translate('Note (optional)')}
            maxLength={500}
            autosize
            minRows={1}
            value={note}
            onChange={(e) => setNote(e.currentTarget.value)}
          />
          <Group gap="xs">
            <Button size="xs" loading={busy} onClick={() => void add()}>
              {translate('Save flag')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setAdding(false)}>
              {translate('Cancel')}
            </Button>
          </Group>
        </Stack>
      )}
      <ActionError message={error} />
      {active.length === 0 && !adding && <EmptyLine>{translate('No active flags.')}</EmptyLine>}
      <Stack gap={6}>
        {active.map((flag) => (
          <Group key={flag.id} justify="space-between" wrap="nowrap" data-testid="flag-row">
            <div>
              <Badge color={toneColor(flag.tone)} variant="light" tt="none">
                {flag.flag_type === 'custom' ? flag.label : translate(TYPE_LABELS[flag.flag_type] ?? flag.label)}
              </Badge>
              {flag.note && (
                <Text size="sm" mt={2}>
                  {flag.note}
                </Text>
              )}
            </div>
            <Button size="compact-xs" variant="subtle" onClick={() => void resolve(flag)}>
              {translate('Resolve')}
            </Button>
          </Group>
        ))}
      </Stack>
      {resolved.length > 0 && (
        <Text size="xs" c="dimmed">
          {translate('{n} resolved', { n: resolved.length })}
        </Text>
      )}
    </PanelCard>
  );
}

export default FlagsPanel;
