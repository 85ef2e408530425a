import { Alert, Button, Group, SimpleGrid, Stack, Text, Textarea, Title, UnstyledButton } from '@mantine/core';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { isExpiredRefusal, MOOD_LABELS, MOOD_NOTE_MAX, moodNeedsCrisisResources } from './assessments.logic';
import { CrisisResources } from './CrisisResources';
import { loadPublicCheckin, submitPublicCheckin } from './publicApi';
import { LinkRefusal, PublicCard, PublicLoading } from './PublicPage';

/** "/checkin/:token": one mood score between sessions, answered without signing in. */
export default function CheckinForm() {
  const { token = '' } = useParams();
  const checkin = useQuery({
    queryKey: ['public-checkin', token],
    queryFn: () => loadPublicCheckin(token),
    retry: false,
    staleTime: Infinity,
  });
  const [score, setScore] = useState<number | null>(null);
  const [notes, setNotes] = useState('');
  const submit = useMutation({
    mutationFn: (chosen: number) => submitPublicCheckin(token, { mood_score: chosen, mood_notes: notes.trim() || null }),
  });

  let body;
  if (checkin.isPending) {
    body = <PublicLoading />;
  } else if (checkin.isError) {
    const message = checkin.error.message || translate('Could not load your check-in. Please try again.');
    body = (
      <LinkRefusal
        title={isExpiredRefusal(message) ? translate('This check-in has expired') : translate('Check-in unavailable')}
        message={message}
      />
    );
  } else if ('already_completed' in checkin.data) {
    body = (
      <Stack>
        <Title order={2}>{translate('Thank you')}</Title>
        <Text>{translate('This check-in has already been answered. Your clinician can see it in your chart.')}</Text>
      </Stack>
    );
  } else if (submit.isSuccess && score !== null) {
    body = (
      <Stack>
        <Title order={2}>{translate('Thank you')}</Title>
        <Text>{translate('Your check-in was saved. Your clinician can see it in your chart.')}</Text>
        {moodNeedsCrisisResources(score) && <CrisisResources />}
      </Stack>
    );
  } else {
    body = (
      <Stack>
        <Text c="dimmed" size="sm">
          {translate('A quick check-in from your clinician')}
        </Text>
        <Title order={2} style={{ overflowWrap: 'anywhere' }}>
          {checkin.data.message}
        </Title>
        <Text fw={500} id="mood-scale-label">
          {translate('How are you doing, from 1 to 10?')}
        </Text>
        <SimpleGrid cols={{ base: 2, xs: 5 }} spacing="xs" role="radiogroup" aria-labelledby="mood-scale-label">
          {MOOD_LABELS.map((label, index) => {
            const value = index + 1;
            const chosen = score === value;
            return (
              <UnstyledButton
                key={value}
                role="radio"
                aria-checked={chosen}
                aria-label={`${value} ${translate(label)}`}
                onClick={() => setScore(value)}
                data-testid="mood-choice"
                p="xs"
                style={{
                  borderRadius: 'var(--mantine-radius-md)',
                  border: `1px solid ${chosen ? 'var(--mantine-primary-color-filled)' : 'var(--mantine-color-default-border)'}`,
                  background: chosen ? 'var(--mantine-primary-color-light)' : undefined,
                  textAlign: 'center',
                }}
              >
                <Text fw={700} size="lg">
                  {value}
                </Text>
                <Text size="xs" c="dimmed">
                  {translate(label)}
                </Text>
              </UnstyledButton>
            );
          })}
        </SimpleGrid>
        <Textarea
          label={translate('Anything you would like to add? (optional)')}
          description={translate('{n} of {m} characters', { n: notes.length, m: MOOD_NOTE_MAX })}
          maxLength={MOOD_NOTE_MAX}
          autosize
          minRows={3}
          value={notes}
          onChange={(event) => setNotes(event.currentTarget.value)}
        />
        {submit.isError && (
          <Alert color="red" role="alert">
            {submit.error.message || translate('Submission failed')}
          </Alert>
        )}
        <Group justify="flex-end">
          <Button disabled={score === null} loading={submit.isPending} onClick={() => score !== null && submit.mutate(score)}>
            {score === null ? translate('Choose a number to send') : translate('Send check-in')}
          </Button>
        </Group>
      </Stack>
    );
  }
  return <PublicCard>{body}</PublicCard>;
}
