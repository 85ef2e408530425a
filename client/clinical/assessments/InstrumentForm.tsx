import { Alert, Badge, Button, Group, Radio, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { useMemo, useState, type ReactNode } from 'react';
import { translate } from '../../core/i18n';
import { scoreAnswers, type InstrumentDefinition } from './scoring';
import type { Response } from './types';

interface Props {
  definition: InstrumentDefinition;
  submitLabel: string;
  busy?: boolean;
  error?: string | null;
  /** Marks beside items (the outcome page's "⚠️ Risk item"). */
  itemMark?: (index: number) => string | null;
  /** Extra fields shown above the submit button. */
  footer?: ReactNode;
  onSubmit: (responses: Response[]) => void;
  /** Called on every answer with the count answered (the public page scrolls to the next item). */
  onAnswer?: (index: number, answered: number) => void;
  /** The running score line (hidden on the public page). */
  showScore?: boolean;
  /** Text of the submit button while items are unanswered (public page). */
  incompleteLabel?: (left: number) => string;
  incompleteMessage?: string;
  /** Keep the submit button disabled until every item is answered (the portal). */
  requireComplete?: boolean;
}

/** An instrument rendered from its definition, scored live as it is answered. */
export function InstrumentForm({
  definition,
  submitLabel,
  busy,
  error,
  itemMark,
  footer,
  onSubmit,
  onAnswer,
  incompleteLabel,
  incompleteMessage,
  requireComplete = false,
  showScore = true,
}: Props) {
  const [answers, setAnswers] = useState<(number | null)[]>(() => definition.questions.map(() => null));
  const [tried, setTried] = useState(false);
  const result = useMemo(() => scoreAnswers(definition, answers), [definition, answers]);
  const yesNo = definition.id === 'cssrs' || definition.id === 'asq';
  const left = result.itemCount - result.answered;

  const submit = () => {
    setTried(true);
    if (!result.complete) return;
    onSubmit(definition.questions.map((question, index) => ({ questionId: question.id, value: answers[index] as number })));
  };

  return (
    <Stack gap="md">
      {definition.questions.map((question, index) => {
        const options = question.options ?? definition.options;
        const previous = definition.questions[index - 1];
        const mark = itemMark?.(index);
        return (
          <Stack key={question.id} gap={6} id={`item-${index}`} data-testid="instrument-item">
            {question.section && question.section !== previous?.section && (
              <Title order={5} mt="sm">
                {question.section}
              </Title>
            )}
            <Text fw={500}>
              {index + 1}. {question.text}
              {mark && (
                <Badge ml="xs" color="red" variant="light" size="sm">
                  {mark}
                </Badge>
              )}
            </Text>
            <Radio.Group
              value={answers[index] === null ? null : String(answers[index])}
              onChange={(value) => {
                const next = answers.map((v, i) => (i === index ? Number(value) : v));
                setAnswers(next);
                onAnswer?.(index, next.filter((v) => v !== null).length);
              }}
              aria-label={question.text}
            >
              <SimpleGrid cols={{ base: 1, sm: options.length <= 4 || yesNo ? 2 : 3 }} spacing={6}>
                {options.map((option) => (
                  <Radio
                    key={option.value}
                    value={String(option.value)}
                    label={option.label}
                    color={yesNo && option.value > 0 ? 'red' : undefined}
                    styles={yesNo && option.value > 0 ? { label: { color: 'var(--mantine-color-red-6)' } } : undefined}
                  />
                ))}
              </SimpleGrid>
            </Radio.Group>
          </Stack>
        );
      })}
      {showScore && (
        <Group gap="xs" data-testid="running-score">
          <Text size="sm" c="dimmed">
            {translate('{n}/{m} answered', { n: result.answered, m: result.itemCount })}
          </Text>
          <Text size="sm" fw={600}>
            {translate('Score: {score}', { score: result.display })}
          </Text>
          {result.level && (
            <Badge color={result.level.color} variant="filled" autoContrast>
              {result.complete ? result.level.label : translate('{level} · so far', { level: result.level.label })}
            </Badge>
          )}
        </Group>
      )}
      {footer}
      {tried && !result.complete && <Alert color="yellow">{incompleteMessage ?? translate('Please answer all questions.')}</Alert>}
      {error && <Alert color="red">{error}</Alert>}
      <Group justify="flex-end">
        <Button onClick={submit} loading={busy} disabled={requireComplete && !result.complete}>
          {!result.complete && incompleteLabel ? incompleteLabel(left) : submitLabel}
        </Button>
      </Group>
    </Stack>
  );
}
