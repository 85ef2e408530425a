import { Alert, Button, Group, Stack, Text, Title } from '@mantine/core';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { plainDirection } from '../../core/lib/bidi';
import { ReviewChanges, ReviewChat, ReviewExtras, ReviewFacts, ReviewTarget } from './ReviewSections';
import { ReviewScores } from './ReviewScores';
import { useReview, type ReviewInput } from './useReview';

export type { ReviewInput } from './useReview';

/** The draft as the clinician checks and corrects it, then a new chart or facts added to one. */
export function Review({ input, onBack }: { input: ReviewInput; onBack: () => void }) {
  const navigate = useNavigate();
  const r = useReview(input);
  const { target, chartId, problem, save, chartPath, failures, extras, submit } = r;

  return (
    <Stack gap="md">
      <Group justify="space-between" align="flex-end">
        <Stack gap={2}>
          <Title order={2} fz={20}>
            {translate('Review the chart draft')}
          </Title>
          <Text size="sm" c="dimmed">
            {translate('Check and correct what Nuvo pulled in. Nothing is saved until you choose below.')}
          </Text>
        </Stack>
        <Button variant="default" onClick={onBack} disabled={save.isPending}>
          {translate('Back')}
        </Button>
      </Group>

      {failures > 0 && (
        <Alert color="yellow" variant="light">
          {translate(
            failures === 1
              ? '{n} document could not be read; the draft is built from the rest.'
              : '{n} documents could not be read; the draft is built from the rest.',
            { n: failures },
          )}
        </Alert>
      )}

      {(input.scanned ?? []).map((entry) => (
        <Alert key={entry.name} color="yellow" variant="light">
          {translate('{name}: scanned page(s) {pages} had no text and were not read.', {
            name: plainDirection(entry.name),
            pages: entry.pages.join(', '),
          })}
        </Alert>
      ))}

      <ReviewTarget r={r} />

      <ReviewFacts r={r} />

      <ReviewScores r={r} />

      {extras.length > 0 && <ReviewExtras r={r} />}

      <ReviewChat r={r} />

      {target === 'existing' && chartId !== null && <ReviewChanges r={r} />}

      {(problem || save.isError) && (
        <Alert color="red" variant="light">
          {problem ?? save.error?.message}
        </Alert>
      )}
      {save.data?.scoresFailed && (
        <Alert color="yellow" variant="light" title={translate('The chart was saved, but its scores were not imported')}>
          <Stack gap="xs" align="flex-start">
            <Text size="sm">{save.data.scoresFailed}</Text>
            <Button size="xs" variant="light" onClick={() => void navigate(chartPath(save.data.id))}>
              {translate('Open the chart')}
            </Button>
          </Stack>
        </Alert>
      )}

      <Group justify="flex-end">
        <Button onClick={submit} loading={save.isPending} disabled={Boolean(save.data)}>
          {target === 'new' ? translate('Create chart') : translate('Add to chart')}
        </Button>
      </Group>
    </Stack>
  );
}
