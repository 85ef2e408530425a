import { Alert, Button, Card, Group, Stack, Text, Textarea } from '@mantine/core';
import { useState } from 'react';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { askAboutNotes } from './api';
import type { ChatTurn } from './types';

/** Questions about this group's notes; the conversation goes along with each question. */
export function NotebookChat({ patientId }: { patientId: number | null }) {
  const [turns, setTurns] = useState<ChatTurn[]>([]);
  const [question, setQuestion] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const ask = async () => {
    const text = question.trim();
    if (!text || busy) return;
    setBusy(true);
    setError(null);
    try {
      const answer = await askAboutNotes({ patient_id: patientId, question: text, messages: turns });
      setTurns((current) => [...current, { role: 'user', content: text }, { role: 'assistant', content: answer }]);
      setQuestion('');
    } catch (failure) {
      // The question stays in the box so nothing typed is lost.
      setError(failureText(failure, phrase('Could not get a reply.')));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Ask Nuvo about these notes')}>
      <Stack gap="sm">
        <Stack gap={2}>
          <Text fw={600}>{translate('Ask Nuvo about these notes')}</Text>
          <Text size="xs" c="dimmed">
            {translate("Nuvo can see your supervision notes + this client's chart.")}
          </Text>
        </Stack>
        {turns.map((turn, index) => (
          <Card
            key={index}
            radius="md"
            padding="xs"
            bg={turn.role === 'user' ? 'var(--mantine-color-default-hover)' : undefined}
            withBorder={turn.role === 'assistant'}
          >
            <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
              <ServiceText>{turn.content}</ServiceText>
            </Text>
          </Card>
        ))}
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
        <Textarea
          value={question}
          onChange={(event) => setQuestion(event.currentTarget.value)}
          placeholder={translate('Ask about these notes…')}
          aria-label={translate('Ask about these notes…')}
          autosize
          minRows={2}
          maxLength={4000}
        />
        <Group justify="flex-end">
          <Button size="xs" onClick={() => void ask()} loading={busy} disabled={!question.trim()}>
            {translate('Ask')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}
