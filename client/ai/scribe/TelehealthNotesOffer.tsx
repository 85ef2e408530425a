import { useState } from 'react';
import { Alert, Button, Text } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import { clearTelehealthNotes, fetchTelehealthNotes, scribeKeys } from './api';

/**
 * Offers the notes taken in the linked client's telehealth room. Adding them hands the text to the
 * page first and only then lets both stored copies go, so the words exist in one place at least.
 */
export function TelehealthNotesOffer({
  patientId,
  onAdd,
  onCopyLeft,
}: {
  patientId: number;
  onAdd: (notes: string) => void;
  /** The cloud copy stayed behind; the room would offer the same words again. */
  onCopyLeft: () => void;
}) {
  const queryClient = useQueryClient();
  const key = scribeKeys.telehealthNotes(patientId);
  const notes = useQuery({ queryKey: key, queryFn: () => fetchTelehealthNotes(patientId) });
  const [adding, setAdding] = useState(false);
  if (!notes.data) return null;

  const add = async () => {
    const text = notes.data?.text;
    if (!text) return;
    setAdding(true);
    onAdd(text);
    const cleared = await clearTelehealthNotes(patientId);
    queryClient.setQueryData(key, null);
    setAdding(false);
    if (!cleared) onCopyLeft();
  };

  return (
    <Alert color="blue" variant="light" title={translate('Notes from the telehealth session')} data-testid="telehealth-notes">
      <Text size="sm" lineClamp={4} style={{ whiteSpace: 'pre-wrap' }}>
        {notes.data.text}
      </Text>
      <Button size="xs" mt="xs" onClick={() => void add()} loading={adding}>
        {translate('Add to session notes')}
      </Button>
    </Alert>
  );
}
