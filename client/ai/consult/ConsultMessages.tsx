import { Alert, Button, Card, Group, Loader, Paper, Stack, Text } from '@mantine/core';
import { IconFileText } from '@tabler/icons-react';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { downloadAuthenticated, safeFileName } from '../../core/lib/download';
import { Markdown } from '../../core/lib/Markdown';
import { ServiceText } from '../../core/ui/ServiceText';
import { saveNextSessionItem, saveToPlan } from './api';
import { FOLLOW_UPS, isPlanText, type Message, nextSessionItems, nextSessionLabel } from './consult.logic';
import type { DocumentCard } from './useConsult';

interface SaveContext {
  clientId: number | null;
  clientLabel: string;
  conversationId: number | null;
}

/** What an answer can become in the chart: next-session items as client tasks, plan text as goals. */
function SaveActions({ message, context }: { message: Message; context: SaveContext }) {
  const [busy, setBusy] = useState<'next' | 'plan' | null>(null);
  const [notice, setNotice] = useState<{ ok: boolean; text: string } | null>(null);
  if (!context.clientId) return null;
  const clientId = context.clientId;
  const saveNext = async () => {
    const items = nextSessionItems(message.content);
    if (items.length === 0) {
      setNotice({
        ok: false,
        text: translate(
          'Nuvo could not find specific next-session items in that response. Ask Nuvo to make it practical, then save again.',
        ),
      });
      return;
    }
    setBusy('next');
    setNotice(null);
    try {
      await Promise.all(items.map((item) => saveNextSessionItem(clientId, nextSessionLabel(item))));
      setNotice({
        ok: true,
        text: translate(items.length === 1 ? 'Saved {n} next-session item to {client}.' : 'Saved {n} next-session items to {client}.', {
          n: items.length,
          client: context.clientLabel,
        }),
      });
    } catch (e) {
      setNotice({ ok: false, text: e instanceof Error && e.message ? e.message : translate('Could not save next-session items') });
    } finally {
      setBusy(null);
    }
  };
  const savePlan = async () => {
    setBusy('plan');
    setNotice(null);
    try {
      const body = await saveToPlan(clientId, message.content, context.conversationId);
      setNotice({ ok: true, text: translate('Saved to client profile with {n} goals.', { n: Number(body?.goals_created ?? 0) }) });
    } catch (e) {
      setNotice({ ok: false, text: e instanceof Error && e.message ? e.message : translate('Could not save treatment plan') });
    } finally {
      setBusy(null);
    }
  };
  return (
    <Stack gap={4}>
      <Group gap="xs">
        <Button size="compact-xs" variant="light" loading={busy === 'next'} onClick={() => void saveNext()}>
          {translate('Save to next session')}
        </Button>
        {isPlanText(message.content) && (
          <Button size="compact-xs" variant="light" loading={busy === 'plan'} onClick={() => void savePlan()}>
            {translate('Save to client plan')}
          </Button>
        )}
      </Group>
      {notice && (
        <Text size="xs" c={notice.ok ? 'teal.8' : 'red.7'} role={notice.ok ? 'status' : 'alert'}>
          {notice.text}
        </Text>
      )}
    </Stack>
  );
}

function DocumentReady({ doc }: { doc: DocumentCard }) {
  const [failure, setFailure] = useState<string | null>(null);
  const title = doc.title || translate('Clinical document');
  const download = async () => {
    const path = doc.downloadUrl.replace(/^\/api(?=\/)/, '');
    const failed = await downloadAuthenticated(
      path,
      safeFileName(title, doc.format === 'docx' ? 'docx' : 'pdf'),
      translate('Could not download document'),
    );
    setFailure(failed);
  };
  return (
    <Card withBorder radius="md" p="sm">
      <Group justify="space-between">
        <Group gap="xs">
          <IconFileText size={18} />
          <div>
            <Text size="sm" fw={600}>
              {translate('Document ready')}
            </Text>
            <Text size="xs" c="dimmed">
              <ServiceText>{title}</ServiceText>
            </Text>
          </div>
        </Group>
        <Button size="compact-sm" onClick={() => void download()}>
          {translate('Download')}
        </Button>
      </Group>
      {failure && (
        <Text size="xs" c="red.7">
          {failure}
        </Text>
      )}
    </Card>
  );
}

export function ConsultMessages({
  messages,
  streaming,
  documents,
  failure,
  onFollowUp,
  save,
}: {
  messages: Message[];
  streaming: string | null;
  documents: DocumentCard[];
  failure: string | null;
  onFollowUp(prompt: string): void;
  save: SaveContext;
}) {
  return (
    <Stack gap="md">
      {messages.map((message, index) => (
        <Paper
          key={message.id ?? index}
          p="sm"
          radius="md"
          withBorder={message.role === 'assistant'}
          bg={message.role === 'user' ? 'var(--mantine-color-violet-0)' : undefined}
          ml={message.role === 'user' ? 'xl' : 0}
          mr={message.role === 'assistant' ? 'xl' : 0}
          data-testid={message.role === 'assistant' ? 'consult-answer' : 'consult-question'}
        >
          {message.role === 'assistant' ? (
            <Stack gap="xs">
              <Text size="sm" component="div">
                <Markdown>{message.content}</Markdown>
              </Text>
              <SaveActions message={message} context={save} />
              {streaming === null && (
                <Group gap={6}>
                  {FOLLOW_UPS.map((chip) => (
                    <Button key={chip.label} size="compact-xs" variant="default" radius="xl" onClick={() => onFollowUp(chip.prompt)}>
                      {translate(chip.label)}
                    </Button>
                  ))}
                </Group>
              )}
            </Stack>
          ) : (
            <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
              <ServiceText>{message.content}</ServiceText>
            </Text>
          )}
        </Paper>
      ))}
      {streaming !== null && (
        <Paper p="sm" radius="md" withBorder mr="xl">
          {streaming ? (
            <Text size="sm" component="div">
              <Markdown>{streaming}</Markdown>
            </Text>
          ) : (
            <Loader size="xs" type="dots" />
          )}
        </Paper>
      )}
      {documents.map((doc) => (
        <DocumentReady key={doc.downloadUrl} doc={doc} />
      ))}
      {failure && (
        <Alert color="red" variant="light" role="alert">
          {failure}
        </Alert>
      )}
    </Stack>
  );
}
