import { Alert, Badge, Button, Card, Container, Group, Loader, Stack, Text, Textarea, TextInput, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useParams } from 'react-router';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchPublicShare, replyToShare, supervisionKeys } from './api';
import type { SharedQuestion } from './types';

function Question({ token, item, authorName }: { token: string; item: SharedQuestion; authorName: string }) {
  const [text, setText] = useState('');
  const [sent, setSent] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const send = async () => {
    if (!text.trim()) return;
    setBusy(true);
    setError(null);
    try {
      await replyToShare(token, { item_id: item.id, text: text.trim(), author_name: authorName.trim() });
      setSent(true);
      setText('');
    } catch (failure) {
      // The reply stays in its box to be sent again.
      setError(failureText(failure, phrase('Could not send the reply')));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card withBorder radius="lg" padding="lg" data-testid="shared-question">
      <Stack gap="sm">
        <Group gap="xs">
          <Badge variant="light" color="gray" tt="none">
            {item.client_label ? <ServiceText>{item.client_label}</ServiceText> : translate('General (no client)')}
          </Badge>
          {item.priority === 'high' && (
            <Badge color="red" variant="light">
              {translate('high')}
            </Badge>
          )}
        </Group>
        <Text fw={600}>
          <ServiceText>{item.title}</ServiceText>
        </Text>
        {item.details && (
          <Text size="sm" c="dimmed" style={{ whiteSpace: 'pre-wrap' }}>
            <ServiceText>{item.details}</ServiceText>
          </Text>
        )}
        {sent ? (
          <Group justify="space-between">
            <Text size="sm" c="teal" role="status">
              {translate('Reply sent — it will appear in their supervision notes.')}
            </Text>
            <Button size="xs" variant="subtle" onClick={() => setSent(false)}>
              {translate('Reply again')}
            </Button>
          </Group>
        ) : (
          <>
            <Textarea
              placeholder={translate('Type a reply…')}
              aria-label={translate('Type a reply…')}
              value={text}
              onChange={(event) => setText(event.currentTarget.value)}
              autosize
              minRows={2}
              maxLength={4000}
            />
            {error && (
              <Text size="sm" c="red" role="alert">
                {error}
              </Text>
            )}
            <Group justify="flex-end">
              <Button size="xs" onClick={() => void send()} loading={busy} disabled={!text.trim()}>
                {translate('Send reply')}
              </Button>
            </Group>
          </>
        )}
      </Stack>
    </Card>
  );
}

/** What a supervisor without an account sees behind the supervisee's link. */
export default function SupervisionSharePublic() {
  const { token = '' } = useParams();
  const share = useQuery({
    queryKey: supervisionKeys.share(token),
    queryFn: ({ signal }) => fetchPublicShare(token, signal),
    retry: false,
  });
  const [name, setName] = useState<string | null>(null);
  const authorName = name ?? share.data?.supervisor_name ?? '';

  return (
    <Container size="sm" py="xl">
      {share.isPending && (
        <Group gap="sm">
          <Loader size="sm" />
          <Text>{translate('Loading…')}</Text>
        </Group>
      )}
      {share.isError && (
        <Alert color="red" title={translate('This link is no longer available')} data-testid="share-error">
          {/* The title already says it; a sentence that only repeats it gives the way forward instead. */}
          {failureText(share.error, phrase('This link is no longer available.')) === translate('This link is no longer available.')
            ? translate('Ask your supervisee for a new link.')
            : failureText(share.error, phrase('This link is no longer available.'))}
        </Alert>
      )}
      {share.data && (
        <Stack gap="lg">
          <Stack gap={4}>
            <Text size="sm" c="dimmed" fw={600} tt="uppercase">
              {translate('Supervision questions')}
            </Text>
            <Title order={2}>
              <ServiceText>{share.data.trainee_name}</ServiceText>
            </Title>
            <Text size="sm" c="dimmed">
              {translate(
                "Questions they've queued for supervision. Reply here and it lands in their supervision notes — no account needed.",
              )}
            </Text>
          </Stack>
          <TextInput
            label={translate('Your name')}
            value={authorName}
            onChange={(event) => setName(event.currentTarget.value)}
            maxLength={120}
            maw={360}
          />
          {share.data.items.length === 0 ? (
            <Card withBorder radius="lg" padding="lg">
              <Text c="dimmed">{translate('Nothing queued right now.')}</Text>
            </Card>
          ) : (
            share.data.items.map((item) => <Question key={item.id} token={token} item={item} authorName={authorName} />)
          )}
          <Text size="xs" c="dimmed" ta="center">
            {translate('Shared via Nuvo. This link expires and can be revoked by the supervisee at any time.')}
          </Text>
        </Stack>
      )}
    </Container>
  );
}
