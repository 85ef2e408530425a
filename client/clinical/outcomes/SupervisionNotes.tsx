import { ActionIcon, Alert, Badge, Button, Card, Chip, Group, Loader, Stack, Text, Textarea } from '@mantine/core';
import { IconTrash } from '@tabler/icons-react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { addSupervisionNote, deleteSupervisionNote, fetchSupervisionNotes, outcomeKeys } from './api';
import type { SupervisionNoteType } from './types';

const MAX_LENGTH = 4000;

const TYPES: Record<SupervisionNoteType, { label: string; color: string }> = {
  observation: { label: phrase('Observation'), color: 'blue' },
  recommendation: { label: phrase('Recommendation'), color: 'teal' },
  concern: { label: phrase('Concern'), color: 'red' },
};

/** "Supervision Notes": what the clinician wants to bring to supervision about this client's course. */
export function SupervisionNotes({ patientId }: { patientId: number }) {
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  const notes = useQuery({
    queryKey: outcomeKeys.supervision(patientId),
    queryFn: ({ signal }) => fetchSupervisionNotes(patientId, signal),
  });
  const [noteType, setNoteType] = useState<SupervisionNoteType>('observation');
  const [text, setText] = useState('');
  const reload = () => queryClient.invalidateQueries({ queryKey: outcomeKeys.supervision(patientId) });
  const add = useMutation({
    mutationFn: addSupervisionNote,
    // The typed text stays in the box until the service has kept it.
    onSuccess: () => setText(''),
    onSettled: reload,
  });
  const remove = useMutation({ mutationFn: deleteSupervisionNote, onSettled: reload });

  const askDelete = async (id: number) => {
    const sure = await confirm({
      title: translate('Delete note'),
      message: translate('Delete this supervision note?'),
      confirmLabel: translate('Delete'),
      danger: true,
    });
    if (sure) remove.mutate(id);
  };

  return (
    <Card withBorder data-testid="supervision-notes">
      {dialogs}
      <Text fw={600} mb="sm">
        {translate('Supervision Notes')}
      </Text>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (text.trim()) add.mutate({ patient_id: patientId, note_type: noteType, note_text: text.trim() });
        }}
      >
        <Stack gap="xs">
          <Chip.Group multiple={false} value={noteType} onChange={(value) => setNoteType(value as SupervisionNoteType)}>
            <Group gap="xs">
              {(Object.keys(TYPES) as SupervisionNoteType[]).map((type) => (
                <Chip key={type} value={type} size="xs" color={TYPES[type].color}>
                  {translate(TYPES[type].label)}
                </Chip>
              ))}
            </Group>
          </Chip.Group>
          <Textarea
            aria-label={translate('Supervision note')}
            placeholder={translate('What would you bring to supervision about this client?')}
            value={text}
            onChange={(event) => setText(event.currentTarget.value)}
            maxLength={MAX_LENGTH}
            autosize
            minRows={2}
            maxRows={8}
          />
          {add.isError && (
            <Alert color="red" variant="light">
              {add.error.message}
            </Alert>
          )}
          <Group justify="flex-end">
            <Button type="submit" size="xs" disabled={!text.trim()} loading={add.isPending}>
              {translate('Add Note')}
            </Button>
          </Group>
        </Stack>
      </form>
      <Stack gap="xs" mt="md">
        {remove.isError && (
          <Alert color="red" variant="light">
            {remove.error.message}
          </Alert>
        )}
        {notes.isPending ? (
          <Loader size="sm" />
        ) : notes.isError ? (
          <Alert color="red" variant="light">
            <Group justify="space-between">
              <Text size="sm">{notes.error.message}</Text>
              <Button size="compact-xs" variant="default" onClick={() => void notes.refetch()}>
                {translate('Retry')}
              </Button>
            </Group>
          </Alert>
        ) : notes.data.length === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('No supervision notes yet.')}
          </Text>
        ) : (
          notes.data.map((note) => {
            const type = TYPES[note.note_type] as { label: string; color: string } | undefined;
            return (
              <Card key={note.id} withBorder padding="sm" data-testid="supervision-note">
                <Group justify="space-between" wrap="nowrap" align="flex-start">
                  <Stack gap={4} style={{ minWidth: 0 }}>
                    <Group gap="xs">
                      <Badge size="sm" variant="light" color={type?.color ?? 'gray'}>
                        {type ? translate(type.label) : note.note_type}
                      </Badge>
                      <Text size="xs" c="dimmed">
                        {formatInstant(note.created_at)} · {translate('by {name}', { name: note.author_name })}
                      </Text>
                    </Group>
                    <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
                      {note.note_text}
                    </Text>
                  </Stack>
                  <ActionIcon
                    variant="subtle"
                    color="red"
                    aria-label={translate('Delete note')}
                    loading={remove.isPending && remove.variables === note.id}
                    onClick={() => void askDelete(note.id)}
                  >
                    <IconTrash size={16} />
                  </ActionIcon>
                </Group>
              </Card>
            );
          })
        )}
      </Stack>
    </Card>
  );
}
