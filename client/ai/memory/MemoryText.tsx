import { Button, Group, Paper, Stack, Text, Textarea } from '@mantine/core';
import { IconPencil, IconRefresh } from '@tabler/icons-react';
import { useState, type ReactNode } from 'react';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { Markdown } from '../../core/lib/Markdown';
import { hasMemory, type MemoryRow } from './memory.logic';

interface MemoryTextProps {
  /** What the text is about, for the editor's label. */
  label: string;
  row: MemoryRow | null;
  save(text: string): Promise<unknown>;
  refresh(): Promise<unknown>;
  /** Shown instead of the text while there is none. */
  empty: ReactNode;
  /** The empty state's own way to build the text; it takes Refresh's place while there is no text. */
  emptyAction?: ReactNode;
}

/** One remembered text: read it, correct it by hand, or have Nuvo rebuild it. */
export function MemoryText({ label, row, save, refresh, empty, emptyAction }: MemoryTextProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const [busy, setBusy] = useState<'save' | 'refresh' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const present = hasMemory(row);

  const run = async (kind: 'save' | 'refresh', action: () => Promise<unknown>, after?: () => void) => {
    setBusy(kind);
    setError(null);
    try {
      await action();
      after?.();
    } catch (problem) {
      setError(failureText(problem, phrase('Something went wrong.')));
    } finally {
      setBusy(null);
    }
  };

  if (draft !== null)
    return (
      <Stack gap="xs">
        <Textarea
          label={translate('Edit {what}', { what: label })}
          value={draft}
          onChange={(event) => setDraft(event.currentTarget.value)}
          autosize
          minRows={6}
          maxRows={18}
          data-autofocus
        />
        {error && (
          <Text size="sm" c="red" role="alert">
            {error}
          </Text>
        )}
        <Group justify="flex-end" gap="sm">
          <Button variant="default" onClick={() => setDraft(null)} disabled={busy !== null}>
            {translate('Cancel')}
          </Button>
          <Button
            onClick={() =>
              void run(
                'save',
                () => save(draft),
                () => setDraft(null),
              )
            }
            loading={busy === 'save'}
          >
            {translate('Save memory')}
          </Button>
        </Group>
      </Stack>
    );

  const stamp = row?.last_dreamed_at ?? row?.updated_at;
  return (
    <Stack gap="xs">
      {present ? (
        <Paper withBorder radius="sm" p="sm" bg="var(--mantine-color-default-hover)">
          <div className="nuvo-memory-text">
            <Markdown>{row.memory_md}</Markdown>
          </div>
        </Paper>
      ) : (
        empty
      )}
      {error && (
        <Text size="sm" c="red" role="alert">
          {error}
        </Text>
      )}
      <Group justify="space-between" gap="sm">
        <Text size="xs" c="dimmed">
          {present && stamp
            ? row?.last_dreamed_at
              ? translate('Refreshed {date}', { date: formatInstant(stamp) })
              : translate('Updated {date}', { date: formatInstant(stamp) })
            : ''}
        </Text>
        <Group gap="xs">
          {!present && emptyAction}
          <Button
            variant="default"
            size="xs"
            leftSection={<IconPencil size={14} />}
            onClick={() => setDraft(row?.memory_md ?? '')}
            disabled={busy !== null}
          >
            {present ? translate('Edit') : translate('Write it yourself')}
          </Button>
          {(present || !emptyAction) && (
            <Button
              variant="light"
              size="xs"
              leftSection={<IconRefresh size={14} />}
              onClick={() => void run('refresh', refresh)}
              loading={busy === 'refresh'}
              disabled={busy === 'save'}
            >
              {translate('Refresh')}
            </Button>
          )}
        </Group>
      </Group>
    </Stack>
  );
}
