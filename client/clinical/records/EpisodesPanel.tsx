import { Badge, Button, Group, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { useDialogs } from '../../core/lib/dialogs';
import { DateField } from '../../core/ui/CalendarFields';
import type { ChartPanelProps } from '../chart';
import { send, type Episode } from './api';
import { episodeExportRange } from './records.logic';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';

const STATUS_COLOR: Record<string, string> = { intake: 'blue', active: 'teal', paused: 'yellow', discharged: 'gray' };
const STATUS_LABEL: Record<string, string> = {
  intake: phrase('Intake'),
  active: phrase('Active'),
  paused: phrase('Paused'),
  discharged: phrase('Discharged'),
};

/** Chapters of care: start one, discharge it with a reason, re-open it, export its dates. */
export function EpisodesPanel({ patient }: ChartPanelProps) {
  const { query, act, busy } = usePanelData<{ episodes: Episode[] }>(patient.id, 'episodes', `/patients/${patient.id}/episodes`);
  const { prompt, dialogs } = useDialogs();
  const [adding, setAdding] = useState(false);
  const [draft, setDraft] = useState({ title: '', start_date: '', primary_diagnosis: '', presenting_summary: '' });
  const [error, setError] = useState<string | null>(null);
  const episodes = query.data?.episodes ?? [];
  const path = `/patients/${patient.id}/episodes`;

  const start = async () => {
    const body = { ...draft, start_date: draft.start_date || undefined };
    const failed = await act(() => send('POST', path, body, phrase('Could not add.')), phrase('Could not add.'));
    setError(failed);
    if (!failed) {
      setAdding(false);
      setDraft({ title: '', start_date: '', primary_diagnosis: '', presenting_summary: '' });
    }
  };
  const discharge = async (episode: Episode) => {
    const reason = await prompt({ title: translate('Discharge'), label: translate('Discharge reason (optional):') });
    if (reason === null) return;
    setError(
      await act(
        () => send('PATCH', `${path}/${episode.id}`, { status: 'discharged', discharge_reason: reason }, phrase('Could not update.')),
        phrase('Could not update.'),
      ),
    );
  };
  const reopen = async (episode: Episode) =>
    setError(
      await act(
        () => send('PATCH', `${path}/${episode.id}`, { status: 'active' }, phrase('Could not update.')),
        phrase('Could not update.'),
      ),
    );
  const exportPdf = async (episode: Episode) => {
    const { start, end } = episodeExportRange(episode.start_date, episode.end_date, new Date());
    setError(
      await downloadAuthenticated(
        `/patients/${patient.id}/record-export/pdf?start=${start}&end=${end}`,
        `episode-${episode.id}.pdf`,
        translate('Export failed'),
      ),
    );
  };

  return (
    <PanelCard
      title={translate('Episodes of Care')}
      subtitle={translate('Chapters of care — intake, active, paused, discharged.')}
      testId="episodes-panel"
      state={query}
      actions={
        !adding && (
          <Button size="xs" variant="light" onClick={() => setAdding(true)}>
            {translate('Start episode')}
          </Button>
        )
      }
    >
      {dialogs}
      {adding && (
        <Stack gap="xs">
          <TextInput
            label={translate('Title')}
            required
            value={draft.title}
            onChange={(e) => setDraft({ ...draft, title: e.currentTarget.value })}
          />
          <Group grow>
            <DateField
              label={translate('Start date')}
              value={draft.start_date}
              onChange={(value) => setDraft({ ...draft, start_date: value })}
            />
            <TextInput
              label={translate('Primary Dx')}
              value={draft.primary_diagnosis}
              onChange={(e) => setDraft({ ...draft, primary_diagnosis: e.currentTarget.value })}
            />
          </Group>
          <Textarea
            label={translate('Presenting summary')}
            autosize
            minRows={2}
            value={draft.presenting_summary}
            onChange={(e) => setDraft({ ...draft, presenting_summary: e.currentTarget.value })}
          />
          <Group gap="xs">
            <Button size="xs" loading={busy} disabled={!draft.title.trim()} onClick={() => void start()}>
              {translate('Start episode')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setAdding(false)}>
              {translate('Cancel')}
            </Button>
          </Group>
        </Stack>
      )}
      <ActionError message={error} />
      {episodes.length === 0 && !adding && <EmptyLine>{translate('No episodes of care yet.')}</EmptyLine>}
      {episodes.map((episode) => (
        <Group key={episode.id} justify="space-between" align="flex-start" wrap="nowrap" data-testid="episode-row">
          <div>
            <Group gap="xs">
              <Text size="sm" fw={600}>
                {episode.title}
              </Text>
              <Badge size="xs" variant="light" color={STATUS_COLOR[episode.status] ?? 'gray'}>
                {translate(STATUS_LABEL[episode.status] ?? episode.status)}
              </Badge>
            </Group>
            <Text size="xs" c="dimmed">
              {episode.start_date ? formatCalendarDate(episode.start_date) : translate('No start date')}
              {' – '}
              {episode.end_date ? formatCalendarDate(episode.end_date) : translate('ongoing')}
              {episode.primary_diagnosis ? ` · ${episode.primary_diagnosis}` : ''}
            </Text>
            {episode.discharge_reason && (
              <Text size="xs">{translate('Discharge reason: {reason}', { reason: episode.discharge_reason })}</Text>
            )}
          </div>
          <Group gap={4} wrap="nowrap">
            {episode.status === 'discharged' ? (
              <Button size="compact-xs" variant="subtle" onClick={() => void reopen(episode)}>
                {translate('Re-open')}
              </Button>
            ) : (
              <Button size="compact-xs" variant="subtle" onClick={() => void discharge(episode)}>
                {translate('Discharge')}
              </Button>
            )}
            <Button size="compact-xs" variant="subtle" onClick={() => void exportPdf(episode)}>
              {translate('Export PDF')}
            </Button>
          </Group>
        </Group>
      ))}
    </PanelCard>
  );
}

export default EpisodesPanel;
