import { Alert, Button, Group, Loader, Modal, Stack, Text, Textarea } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { getJson, RequestError } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { decideCosign, sessionKeys } from './api';
import { openRecord, SECTIONS } from './note.logic';
import type { SessionRecord, UnsignedRow } from './types';

/** What the review needs of a queue's row, whichever queue it comes from. */
export type CosignReviewRow = Pick<UnsignedRow, 'id' | 'display_name' | 'session_date' | 'created_at' | 'clinician_name'>;

/** The day a note under review was written: its session date, else when it was made. */
export const reviewDate = (row: CosignReviewRow) =>
  row.session_date
    ? formatCalendarDate(row.session_date, { weekday: 'short', year: 'numeric', month: 'short', day: 'numeric' })
    : formatInstant(row.created_at, { weekday: 'short', year: 'numeric', month: 'short', day: 'numeric' });

/**
 * The note a supervisee signed, read in full before the supervisor co-signs it or returns it with
 * a note: co-signing from any queue goes through here, so nobody co-signs a note unseen.
 */
export function CosignReview({
  row,
  onClose,
  onDecided,
}: {
  row: CosignReviewRow;
  onClose: () => void;
  /** After the service recorded the decision (the dialog closes itself). */
  onDecided?: (approved: boolean) => void;
}) {
  const queryClient = useQueryClient();
  const note = useQuery({
    queryKey: ['sessions', 'cosign', row.id],
    queryFn: ({ signal }) =>
      getJson<SessionRecord>(`/practice/cosigns/${row.id}`, { fallback: phrase('Could not load the note.'), signal }),
  });
  const [returning, setReturning] = useState(false);
  const [returnNote, setReturnNote] = useState('');
  const [error, setError] = useState<string | null>(null);
  const decide = useMutation({
    mutationFn: (approve: boolean) => decideCosign(row.id, approve, approve ? '' : returnNote),
    onSuccess: (_record, approved) => {
      void queryClient.invalidateQueries({ queryKey: sessionKeys.cosigns });
      onDecided?.(approved);
      onClose();
    },
    onError: (e) => {
      setError(e.message);
      // Decided meanwhile by someone else: every queue that lists it reloads, so it leaves the list.
      if (e instanceof RequestError && e.status === 409) {
        void queryClient.invalidateQueries({ predicate: (query) => query.queryKey.includes('cosigns') });
      }
    },
  });
  const opened = note.data ? openRecord(note.data) : null;
  return (
    <Modal opened onClose={onClose} size="xl" title={translate('Review for co-signature')}>
      <Stack>
        <Text fw={600}>
          <ServiceText>{row.display_name}</ServiceText> · {reviewDate(row)} · <ServiceText>{row.clinician_name}</ServiceText>
        </Text>
        {note.isPending && <Loader size="sm" />}
        {note.error && <Alert color="red">{note.error.message}</Alert>}
        {opened &&
          SECTIONS[opened.activeFormat].map((section) => (
            <div key={section.key}>
              <Text size="sm" fw={600}>
                {translate(section.label)}
              </Text>
              <Text
                size="sm"
                style={{ whiteSpace: 'pre-wrap', unicodeBidi: 'plaintext' }}
                c={opened.notes[opened.activeFormat][section.key] ? undefined : 'dimmed'}
              >
                {opened.notes[opened.activeFormat][section.key] || '—'}
              </Text>
            </div>
          ))}
        {returning && (
          <Textarea
            label={translate('What should be changed?')}
            autosize
            minRows={3}
            value={returnNote}
            onChange={(e) => setReturnNote(e.currentTarget.value)}
            data-testid="return-note"
          />
        )}
        {error && (
          <Alert color="red" variant="light" role="alert">
            {error}
          </Alert>
        )}
        <Group justify="flex-end">
          {returning ? (
            <Button
              color="orange"
              loading={decide.isPending}
              onClick={() => {
                if (!returnNote.trim()) setError(translate('A return note is required.'));
                else decide.mutate(false);
              }}
            >
              {translate('Return for changes')}
            </Button>
          ) : (
            <Button variant="default" onClick={() => setReturning(true)}>
              {translate('Return for changes')}
            </Button>
          )}
          <Button onClick={() => decide.mutate(true)} loading={decide.isPending} disabled={!note.data}>
            {translate('Co-sign')}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
