import { Button, Card, Group, Stack, Text, Textarea } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { editRows } from './supervision.logic';
import type { DiscussionEntry } from './types';

function Entry({ entry, onSave, onDelete }: { entry: DiscussionEntry; onSave: (text: string) => Promise<unknown>; onDelete: () => void }) {
  const [editing, setEditing] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const save = async () => {
    if (editing === null || !editing.trim()) return;
    setSaving(true);
    try {
      await onSave(editing.trim());
      setEditing(null);
    } finally {
      setSaving(false);
    }
  };
  return (
    <Card withBorder radius="md" padding="sm" data-testid="discussion-entry">
      <Stack gap={6}>
        <Group justify="space-between" wrap="nowrap">
          <Text size="xs" c="dimmed">
            {entry.source === 'share_reply'
              ? translate('Reply from {name} · {date}', {
                  name: entry.author_name || translate('your supervisor'),
                  date: formatInstant(entry.created_at),
                })
              : formatInstant(entry.created_at)}
          </Text>
          {editing === null && (
            <Group gap={4}>
              <Button size="compact-xs" variant="subtle" onClick={() => setEditing(entry.feedback_text)}>
                {translate('Edit')}
              </Button>
              <Button size="compact-xs" variant="subtle" color="red" onClick={onDelete}>
                {translate('Delete')}
              </Button>
            </Group>
          )}
        </Group>
        {editing === null ? (
          <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
            <ServiceText>{entry.feedback_text}</ServiceText>
          </Text>
        ) : (
          <>
            <Textarea
              value={editing}
              onChange={(event) => setEditing(event.currentTarget.value)}
              rows={editRows(editing)}
              maxLength={20000}
              aria-label={translate('Earlier discussion')}
            />
            <Group justify="flex-end" gap="xs">
              <Button size="xs" variant="default" onClick={() => setEditing(null)}>
                {translate('Cancel')}
              </Button>
              <Button size="xs" onClick={() => void save()} loading={saving} disabled={!editing.trim()}>
                {translate('Save')}
              </Button>
            </Group>
          </>
        )}
      </Stack>
    </Card>
  );
}

/** What earlier supervision covered for this group, newest first, each editable. */
export function EarlierDiscussions({
  entries,
  onSave,
  onDelete,
}: {
  entries: DiscussionEntry[];
  onSave: (entry: DiscussionEntry, text: string) => Promise<unknown>;
  onDelete: (entry: DiscussionEntry) => void;
}) {
  return (
    <Stack gap="xs">
      <Text size="sm" fw={600}>
        {translate('Earlier discussions')}
      </Text>
      {entries.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('No earlier discussions yet.')}
        </Text>
      ) : (
        entries.map((entry) => (
          <Entry key={entry.id} entry={entry} onSave={(text) => onSave(entry, text)} onDelete={() => onDelete(entry)} />
        ))
      )}
    </Stack>
  );
}
