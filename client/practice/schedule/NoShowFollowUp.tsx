import { Alert, Button, Group, Paper, Stack, Text } from '@mantine/core';
import { IconSparkles } from '@tabler/icons-react';
import { DateTime } from 'luxon';
import { useMemo, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { pluralWord } from '../../core/lib/plural';
import { draftNoShowFollowUp } from './api';
import { noShowCandidates } from './noShow.logic';
import type { CalendarItem } from './types';

/** Outreach drafting is offered to associates and licensed clinicians; an unknown credential gets no card. */
export function followsUpNoShows(credential: unknown): boolean {
  return credential === 'associate' || credential === 'licensed';
}

/**
 * Recent no-shows, offered to the assistant to draft warm re-engagement messages. The drafts open
 * for review; nothing reaches a client from this card.
 */
export function NoShowFollowUp({ items, mb }: { items: CalendarItem[]; mb?: string }) {
  const navigate = useNavigate();
  const phone = useLocation().pathname.startsWith('/m/');
  const count = useMemo(() => noShowCandidates(items, DateTime.local()).length, [items]);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<{ text: string; color: string } | null>(null);
  if (count === 0) return null;

  const draft = async () => {
    setBusy(true);
    setNote(null);
    try {
      const answer = await draftNoShowFollowUp();
      const id = answer?.proposal?.id;
      if (typeof id === 'string' && id) {
        setNote({ text: translate('Draft ready. Opening review...'), color: 'teal' });
        navigate(`${phone ? '/m/proposals' : '/proposals'}?proposal=${encodeURIComponent(id)}`);
        return;
      }
      setNote({ text: answer?.message || translate('No recent no-shows need re-engagement right now.'), color: 'gray' });
    } catch (error) {
      setNote({
        text: error instanceof Error && error.message ? error.message : translate('Could not create the no-show proposal.'),
        color: 'red',
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Paper withBorder p="md" radius="md" mb={mb} data-testid="noshow-followup">
      <Stack gap={6}>
        <Text size="xs" fw={700} c="dimmed">
          {translate('NO-SHOW FOLLOW-UP')}
        </Text>
        <Text size="sm" fw={600}>
          {count} {translate(pluralWord(count, 'recent no-show'))} {translate('ready for Nuvo to draft.')}
        </Text>
        <Text size="sm" c="dimmed">
          {translate('Create warm re-engagement messages with reschedule links. You review before anything sends.')}
        </Text>
        <Group>
          <Button size="xs" leftSection={<IconSparkles size={14} />} loading={busy} onClick={() => void draft()}>
            {translate('Draft follow-up')}
          </Button>
        </Group>
        {note && (
          <Alert color={note.color} p="xs" role="status">
            {note.text}
          </Alert>
        )}
      </Stack>
    </Paper>
  );
}
