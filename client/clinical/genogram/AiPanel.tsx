import { Alert, Button, Card, FileButton, Group, List, Stack, Text, Textarea } from '@mantine/core';
import { IconCamera, IconMessageChatbot, IconSparkles } from '@tabler/icons-react';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { asJpegIfHeic } from '../../core/lib/heic';
import { ServiceText } from '../../core/ui/ServiceText';
import { converseMap, draftMap, importMapPhoto, type MapKind } from './api';
import type { MapDraft } from './types';

/**
 * AI help for a chart's map: a draft from the chart's own history, a draft read from a photo of a
 * hand-drawn diagram, and a chat that proposes edits. Everything is a draft: nothing changes the
 * map until "Apply", and nothing is saved until "Save".
 */

interface Props {
  kind: MapKind;
  patientId: number | null;
  currentMap: unknown;
  onApplyDraft(draft: MapDraft): void;
  onApplyEdit(map: unknown): void;
}

const STANDALONE: Record<MapKind, string> = {
  genogram: phrase('Standalone maps can be exported now. Choose a client from Apps when you want to save a map to a chart.'),
  ecomap: phrase('Standalone ecomaps can be exported now. Choose a client from Apps when you want to save an ecomap to a chart.'),
};

const messageOf = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : translate(fallback));

export function AiPanel({ kind, patientId, currentMap, onApplyDraft, onApplyEdit }: Props) {
  const [draft, setDraft] = useState<MapDraft | null>(null);
  const [busy, setBusy] = useState<'draft' | 'photo' | 'chat' | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [chat, setChat] = useState<{ role: 'user' | 'assistant'; content: string }[]>([]);
  const [message, setMessage] = useState('');
  const [pendingEdit, setPendingEdit] = useState<unknown>(null);

  if (patientId === null) {
    return (
      <Card withBorder padding="md" radius="md">
        <Text fw={700} mb={4}>
          {translate('Nuvo help')}
        </Text>
        <Text size="sm" c="dimmed">
          {translate(STANDALONE[kind])}
        </Text>
        <Text size="sm" c="dimmed" mt="xs">
          {translate('Drafting from chart notes and importing a photo need a client: choose one from Apps first.')}
        </Text>
      </Card>
    );
  }

  const run = async (which: 'draft' | 'photo', work: () => Promise<MapDraft>, fallback: string) => {
    setBusy(which);
    setFailure(null);
    setNotice(null);
    try {
      setDraft(await work());
    } catch (error) {
      setFailure(messageOf(error, fallback));
    } finally {
      setBusy(null);
    }
  };

  const photo = async (file: File | null) => {
    if (!file) return;
    await run(
      'photo',
      async () => {
        const jpeg = await asJpegIfHeic(file);
        const label = translate(kind === 'genogram' ? 'Genogram photo {date}' : 'Ecomap photo {date}', {
          date: formatInstant(new Date().toISOString(), { dateStyle: 'medium' }),
        });
        return importMapPhoto(kind, patientId, jpeg, jpeg.name, label);
      },
      phrase('Unable to import the photo.'),
    );
  };

  const send = async () => {
    const text = message.trim();
    if (!text) return;
    setBusy('chat');
    setFailure(null);
    const conversation = [...chat, { role: 'user' as const, content: text }];
    setChat(conversation);
    setMessage('');
    try {
      const answer = await converseMap(kind, patientId, { message: text, messages: chat, currentMap });
      setChat([...conversation, { role: 'assistant', content: answer.changeSummary || translate('Map updated.') }]);
      setPendingEdit(answer.map ?? null);
    } catch {
      setFailure(translate('Nuvo could not prepare that edit.'));
    } finally {
      setBusy(null);
    }
  };

  const fromPhoto = draft?.sourceDocumentId !== undefined;
  const insights = (draft?.insights ?? []).filter((s) => typeof s === 'string');
  return (
    <Card withBorder padding="md" radius="md">
      <Text fw={700} mb="xs">
        {translate('Nuvo help')}
      </Text>
      <Group gap="xs">
        <Button
          size="xs"
          variant="light"
          leftSection={<IconSparkles size={14} />}
          loading={busy === 'draft'}
          onClick={() => void run('draft', async () => (await draftMap(kind, patientId)).draft, phrase('Unable to generate a draft.'))}
        >
          {translate('Draft from chart notes')}
        </Button>
        <FileButton accept="image/*,.heic,.heif" onChange={(file) => void photo(file)}>
          {(props) => (
            <Button {...props} size="xs" variant="light" leftSection={<IconCamera size={14} />} loading={busy === 'photo'}>
              {translate('Import from photo')}
            </Button>
          )}
        </FileButton>
      </Group>
      {failure && (
        <Alert color="red" mt="sm">
          {failure}
        </Alert>
      )}
      {notice && (
        <Alert color="teal" mt="sm">
          {notice}
        </Alert>
      )}
      {draft && (
        <Alert
          color="violet"
          mt="sm"
          title={translate(fromPhoto ? 'Draft read from your photo — review before saving' : 'Reviewable Nuvo draft ready')}
        >
          {draft.clinicalSummary && (
            <Text size="sm">
              <ServiceText>{draft.clinicalSummary}</ServiceText>
            </Text>
          )}
          {insights.length > 0 && (
            <List size="sm" mt={4}>
              {(fromPhoto ? insights : insights.slice(0, 4)).map((insight) => (
                <List.Item key={insight}>
                  <ServiceText>{fromPhoto ? `⚠ ${insight}` : insight}</ServiceText>
                </List.Item>
              ))}
            </List>
          )}
          <Group mt="xs">
            <Button
              size="xs"
              onClick={() => {
                onApplyDraft(draft);
                setDraft(null);
                setNotice(translate('Draft applied. Review details, then save.'));
              }}
            >
              {translate('Apply draft')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setDraft(null)}>
              {translate('Dismiss')}
            </Button>
          </Group>
        </Alert>
      )}
      <Stack gap={6} mt="md">
        <Group gap={6}>
          <IconMessageChatbot size={16} />
          <Text size="sm" fw={600}>
            {translate('Build with Nuvo')}
          </Text>
        </Group>
        {chat.map((entry, i) => (
          <Text key={i} size="sm" c={entry.role === 'user' ? undefined : 'dimmed'}>
            <ServiceText>{entry.content}</ServiceText>
          </Text>
        ))}
        {pendingEdit !== null && (
          <Group>
            <Button size="xs" onClick={() => (onApplyEdit(pendingEdit), setPendingEdit(null))}>
              {translate('Apply edit')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setPendingEdit(null)}>
              {translate('Undo')}
            </Button>
          </Group>
        )}
        <Textarea
          aria-label={translate('Message to Nuvo')}
          placeholder={translate('Describe a change, e.g. add a maternal grandmother who died in 2010')}
          autosize
          minRows={2}
          value={message}
          onChange={(e) => setMessage(e.currentTarget.value)}
        />
        <Button
          size="xs"
          variant="default"
          w="fit-content"
          loading={busy === 'chat'}
          disabled={!message.trim()}
          onClick={() => void send()}
        >
          {translate('Send')}
        </Button>
      </Stack>
    </Card>
  );
}
