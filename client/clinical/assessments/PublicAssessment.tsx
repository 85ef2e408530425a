import { Badge, Button, Group, Progress, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { CrisisResources } from './CrisisResources';
import { InstrumentForm } from './InstrumentForm';
import { loadPublicLink, submitPublicLink } from './publicApi';
import { LinkRefusal, PublicCard, PublicLoading } from './PublicPage';
import { DEFAULT_TIME_ESTIMATE, type InstrumentDefinition } from './scoring';

/** "/assess/:token": a measure a client answers from a link, without signing in. */
export default function PublicAssessment() {
  const { token = '' } = useParams();
  const link = useQuery({ queryKey: ['public-assess', token], queryFn: () => loadPublicLink(token), retry: false, staleTime: Infinity });
  const [started, setStarted] = useState(false);
  const [answered, setAnswered] = useState(0);
  const submit = useMutation({ mutationFn: (responses: { questionId: string; value: number }[]) => submitPublicLink(token, responses) });

  let body;
  if (link.isPending) {
    body = <PublicLoading />;
  } else if (link.isError) {
    body = (
      <LinkRefusal title={translate("This link can't be opened")} message={link.error.message || translate('Unable to load this link.')} />
    );
  } else if (submit.data) {
    const result = submit.data;
    body = (
      <Stack>
        <Title order={2}>{translate('Thank you')}</Title>
        <Text>{translate('Your responses were saved. Your clinician can review them in your chart.')}</Text>
        {typeof result.total_score === 'number' && (
          <Group gap="xs">
            <Text>{translate('Score: {score}', { score: result.total_score })}</Text>
            {result.severity_level && <Badge variant="light">{result.severity_level}</Badge>}
          </Group>
        )}
        {result.show_crisis_resources && <CrisisResources />}
      </Stack>
    );
  } else {
    const data = link.data;
    const definition: InstrumentDefinition = {
      id: '',
      name: data.name,
      questions: data.questions,
      options: data.options,
      scoring: { severityLevels: [] },
    };
    const total = data.questions.length;
    body = !started ? (
      <Stack>
        <Title order={2}>{data.name}</Title>
        <Text c="dimmed">{translate('A quick check-in from your clinician')}</Text>
        {data.member_label && data.member_label !== 'whole-unit' && <Text>{translate('For: {name}', { name: data.member_label })}</Text>}
        {data.instructions && <Text>{data.instructions}</Text>}
        <Text size="sm" c="dimmed">
          {translate('{n} questions', { n: total })} · {translate('Usually takes')} {data.timeEstimate ?? DEFAULT_TIME_ESTIMATE}
        </Text>
        <Button onClick={() => setStarted(true)} w="fit-content">
          {translate('Begin')}
        </Button>
      </Stack>
    ) : (
      <Stack>
        <Title order={3}>{data.name}</Title>
        {data.instructions && <Text c="dimmed">{data.instructions}</Text>}
        <Group justify="space-between">
          <Text size="sm">{translate('{n}/{m} answered', { n: answered, m: total })}</Text>
          <Text size="sm">{Math.round((answered / Math.max(1, total)) * 100)}%</Text>
        </Group>
        <Progress value={(answered / Math.max(1, total)) * 100} />
        <InstrumentForm
          definition={definition}
          submitLabel={translate('Submit')}
          busy={submit.isPending}
          error={submit.error ? submit.error.message || translate('Could not submit.') : null}
          incompleteLabel={(left) => translate('Answer {n} more to submit', { n: left })}
          incompleteMessage={translate('Please answer every question before submitting.')}
          showScore={false}
          onAnswer={(index, count) => {
            setAnswered(count);
            window.setTimeout(
              () => document.getElementById(`item-${index + 1}`)?.scrollIntoView({ behavior: 'smooth', block: 'center' }),
              200,
            );
          }}
          onSubmit={(responses) => submit.mutate(responses)}
        />
      </Stack>
    );
  }
  return <PublicCard>{body}</PublicCard>;
}
