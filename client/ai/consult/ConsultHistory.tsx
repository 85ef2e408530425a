import { ActionIcon, Button, Group, Loader, ScrollArea, Stack, Text, Tooltip, UnstyledButton } from '@mantine/core';
import { IconArchive, IconTrash } from '@tabler/icons-react';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { ServiceText } from '../../core/ui/ServiceText';
import { archiveConsult, clearConsults, deleteConsult } from './api';
import { clip, type Conversation, conversationTime, displayTitle } from './consult.logic';

/** The kept consults: open one, archive or delete it, or clear them all. */
export function ConsultHistory({
  list,
  loading,
  error,
  currentId,
  onOpen,
  onRemoved,
  onCleared,
}: {
  list: Conversation[];
  loading: boolean;
  error: string | null;
  currentId: number | null;
  onOpen(c: Conversation): void;
  onRemoved(id: number): void;
  onCleared(): void;
}) {
  const { confirm, dialogs } = useDialogs();
  const [failure, setFailure] = useState<string | null>(null);
  const run = async (call: () => Promise<unknown>, after: () => void) => {
    setFailure(null);
    try {
      await call();
      after();
    } catch (e) {
      setFailure(e instanceof Error ? e.message : String(e));
    }
  };
  const remove = async (c: Conversation) => {
    const ok = await confirm({
      title: translate('Delete'),
      message: translate('Delete this consult? This cannot be undone.'),
      confirmLabel: translate('Delete'),
      danger: true,
    });
    if (ok)
      await run(
        () => deleteConsult(c.id),
        () => onRemoved(c.id),
      );
  };
  const clearAll = async () => {
    const ok = await confirm({
      title: translate('Clear history'),
      message: translate('Clear all chat history? This cannot be undone.'),
      confirmLabel: translate('Clear history'),
      danger: true,
    });
    if (ok) await run(clearConsults, onCleared);
  };
  return (
    <Stack gap="xs" h="100%">
      {loading ? (
        <Loader size="sm" />
      ) : error ? (
        <Text size="sm" c="red.7">
          {error}
        </Text>
      ) : list.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('Your consults will be kept here.')}
        </Text>
      ) : (
        <ScrollArea.Autosize mah="calc(100vh - 320px)" type="auto">
          <Stack gap={4}>
            {list.map((c) => (
              <Group
                key={c.id}
                wrap="nowrap"
                gap={4}
                p={6}
                data-testid="consult-entry"
                style={{ borderRadius: 8, background: c.id === currentId ? 'var(--mantine-color-violet-light)' : undefined }}
              >
                <UnstyledButton style={{ flex: 1, minWidth: 0 }} onClick={() => onOpen(c)}>
                  <Group justify="space-between" wrap="nowrap" gap={4}>
                    <Text size="sm" fw={600} lineClamp={1}>
                      <ServiceText>{displayTitle(c)}</ServiceText>
                    </Text>
                    <Text size="xs" c="dimmed" style={{ flexShrink: 0 }}>
                      {conversationTime(c.updated_at)}
                    </Text>
                  </Group>
                  <Text size="xs" c="dimmed" lineClamp={1}>
                    <ServiceText>{clip((c.last_message ?? '').replace(/\s+/g, ' '), 76)}</ServiceText>
                  </Text>
                  <Text size="xs" c="dimmed">
                    {translate(c.message_count === 1 ? '{n} message' : '{n} messages', { n: c.message_count ?? 0 })}
                  </Text>
                </UnstyledButton>
                {!c.legacy && (
                  <Stack gap={2}>
                    <Tooltip label={translate('Archive')}>
                      <ActionIcon
                        size="sm"
                        variant="subtle"
                        color="gray"
                        aria-label={translate('Archive')}
                        onClick={() =>
                          void run(
                            () => archiveConsult(c.id),
                            () => onRemoved(c.id),
                          )
                        }
                      >
                        <IconArchive size={14} />
                      </ActionIcon>
                    </Tooltip>
                    <Tooltip label={translate('Delete')}>
                      <ActionIcon size="sm" variant="subtle" color="red" aria-label={translate('Delete')} onClick={() => void remove(c)}>
                        <IconTrash size={14} />
                      </ActionIcon>
                    </Tooltip>
                  </Stack>
                )}
              </Group>
            ))}
          </Stack>
        </ScrollArea.Autosize>
      )}
      {failure && (
        <Text size="xs" c="red.7" role="alert">
          {failure}
        </Text>
      )}
      {list.length > 0 && (
        <Button size="compact-sm" variant="subtle" color="red" onClick={() => void clearAll()}>
          {translate('Clear history')}
        </Button>
      )}
      {dialogs}
    </Stack>
  );
}
