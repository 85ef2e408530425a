import {
  ActionIcon,
  Alert,
  Anchor,
  Button,
  CloseButton,
  FileButton,
  Group,
  Loader,
  Paper,
  Stack,
  Text,
  Textarea,
  Title,
} from '@mantine/core';
import { IconPaperclip } from '@tabler/icons-react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { failureText } from '../../core/api';
import { CLIENT_DRAFT_PREFIX, useClientAuth } from '../../core/auth/ClientAuthProvider';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { downloadDocument, FALLBACKS, get, keys, send, uploadDocument, type PortalMessage } from './portalApi';
import { readClinicalText, removeClinicalText, writeClinicalTextLeniently } from '../../core/lib/clinicalStorage';

export const POLL_MS = 20_000;

/** Polls while the page is visible, and once more as soon as it is shown again. */
function useVisiblePolling(refetch: () => void): boolean {
  const [visible, setVisible] = useState(() => document.visibilityState !== 'hidden');
  useEffect(() => {
    const changed = () => {
      const now = document.visibilityState !== 'hidden';
      setVisible(now);
      if (now) refetch();
    };
    document.addEventListener('visibilitychange', changed);
    return () => document.removeEventListener('visibilitychange', changed);
  }, [refetch]);
  return visible;
}

function Bubble({ message }: { message: PortalMessage }) {
  const mine = message.sender_type === 'client';
  const [error, setError] = useState<string | null>(null);
  return (
    <Group justify={mine ? 'flex-end' : 'flex-start'} data-testid="portal-message">
      <Paper radius="lg" p="sm" maw="85%" bg={mine ? 'var(--mantine-color-blue-light)' : 'var(--mantine-color-default-hover)'}>
        {/* Plain text only: what a client types is never read as markup. */}
        <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
          {message.content}
        </Text>
        {message.attachment_id && (
          <Anchor
            component="button"
            size="sm"
            onClick={() =>
              void downloadDocument({
                id: message.attachment_id as number,
                label: message.attachment_label ?? 'attachment',
                mime_type: '',
              }).then(setError)
            }
          >
            📎 {message.attachment_label}
          </Anchor>
        )}
        {error && (
          <Text size="xs" c="red">
            {error}
          </Text>
        )}
        <Text size="xs" c="dimmed" ta={mine ? 'right' : 'left'}>
          {formatInstant(message.created_at)}
        </Text>
      </Paper>
    </Group>
  );
}

/** "/client/messages": the thread with the clinician, a draft that survives a reload, and one attachment per message. */
export function ClientMessages() {
  const { client } = useClientAuth();
  const queryClient = useQueryClient();
  const draftKey = client?.id ? `${CLIENT_DRAFT_PREFIX}_${client.id}` : CLIENT_DRAFT_PREFIX;
  const [draft, setDraft] = useState(() => readClinicalText(draftKey) ?? '');
  const [file, setFile] = useState<File | null>(null);
  const [guidance, setGuidance] = useState<string | null>(null);
  const bottom = useRef<HTMLDivElement>(null);
  const list = useQuery({
    queryKey: keys.messages,
    queryFn: ({ signal }) => get<{ messages: PortalMessage[] }>('/client-portal/messages', FALLBACKS.messages, signal),
  });
  const refetch = list.refetch;
  const visible = useVisiblePolling(() => void refetch());
  useEffect(() => {
    if (!visible) return undefined;
    const timer = window.setInterval(() => void refetch(), POLL_MS);
    return () => window.clearInterval(timer);
  }, [visible, refetch]);
  const count = list.data?.messages.length ?? 0;
  useEffect(() => {
    // Newer browsers answer scrollIntoView with a promise; an effect must return nothing but a cleanup.
    void bottom.current?.scrollIntoView?.({ block: 'end' });
  }, [count]);
  useEffect(() => {
    // A message may describe the client's situation: the desktop seals it like a note's draft.
    if (draft) writeClinicalTextLeniently(draftKey, draft);
    else removeClinicalText(draftKey);
  }, [draft, draftKey]);

  const sendMessage = useMutation({
    mutationFn: async ({ content, attachment }: { content: string; attachment: File | null }) => {
      const document = attachment ? await uploadDocument(attachment) : null;
      return send<{ safety_guidance?: string }>(
        'POST',
        '/client-portal/messages',
        { content, document_id: document?.id ?? null },
        FALLBACKS.send,
      );
    },
    onMutate: () => {
      setDraft('');
      setFile(null);
    },
    onError: (_error, sent) => {
      // Nothing typed is lost: the words and the file go back in the box.
      setDraft((now) => now || sent.content);
      setFile((now) => now ?? sent.attachment);
    },
    onSuccess: (answer) => {
      if (answer?.safety_guidance) setGuidance(answer.safety_guidance);
      void queryClient.invalidateQueries({ queryKey: keys.messages });
      void queryClient.invalidateQueries({ queryKey: keys.badges });
    },
  });

  return (
    <Stack gap="md" maw={720}>
      <Title order={1} size="h2">
        {translate('Messages')}
      </Title>
      {guidance && (
        <Alert color="red" variant="light" title={translate('Need immediate support?')} withCloseButton onClose={() => setGuidance(null)}>
          <Text size="sm">{guidance}</Text>
          <Anchor href="tel:988" size="sm" fw={700}>
            {translate('Call or text 988 (Suicide & Crisis Lifeline)')}
          </Anchor>
        </Alert>
      )}
      {list.isPending && <Loader aria-label={translate('Loading…')} />}
      {list.isError && <LoadFailed message={failureText(list.error, translate(FALLBACKS.messages))} onRetry={() => void refetch()} />}
      {list.data && count === 0 && (
        <Text c="dimmed" size="sm">
          {translate('No messages yet. Write to your clinician below.')}
        </Text>
      )}
      <Stack gap="xs">
        {list.data?.messages.map((m) => (
          <Bubble key={m.id} message={m} />
        ))}
        <div ref={bottom} />
      </Stack>
      <Paper withBorder radius="md" p="sm">
        <Stack gap="xs">
          <Textarea
            aria-label={translate('Your message')}
            placeholder={translate('Write a message…')}
            autosize
            minRows={2}
            maxRows={8}
            maxLength={5000}
            value={draft}
            onChange={(e) => setDraft(e.currentTarget.value)}
          />
          {file && (
            <Group gap={4}>
              <Text size="sm">📎 {file.name}</Text>
              <CloseButton size="sm" aria-label={translate('Remove attachment')} onClick={() => setFile(null)} />
            </Group>
          )}
          {sendMessage.isError && (
            <Text size="sm" c="red" role="alert">
              {failureText(sendMessage.error, translate(FALLBACKS.send))}{' '}
              {translate('Your message is still in the box — try again in a moment.')}
            </Text>
          )}
          <Group justify="space-between">
            <FileButton onChange={setFile} accept="application/pdf,image/jpeg,image/png,image/webp,image/heic,image/heif">
              {(props) => (
                <ActionIcon {...props} variant="default" size="lg" aria-label={translate('Attach a file')}>
                  <IconPaperclip size={18} />
                </ActionIcon>
              )}
            </FileButton>
            <Button
              onClick={() => sendMessage.mutate({ content: draft.trim(), attachment: file })}
              disabled={!draft.trim() && !file}
              loading={sendMessage.isPending}
            >
              {translate('Send')}
            </Button>
          </Group>
        </Stack>
      </Paper>
    </Stack>
  );
}

export default ClientMessages;
