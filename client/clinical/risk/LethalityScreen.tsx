import { Alert, Anchor, Box, Button, Card, Container, Group, SegmentedControl, Stack, Text, Title } from '@mantine/core';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { isWebAddress, openExternal } from '../../core/lib/links';
import { PhoneNumber } from '../../core/ui/PhoneNumber';
import { ServiceText } from '../../core/ui/ServiceText';
import { DANGER_QUESTIONS, readyToSubmit, remainingLine, type DangerAnswer } from './dangerScreen.logic';
import { submitDangerScreen } from './publicApi';
import type { ScreenResource, ScreenResult } from './types';

const GROUPS: [keyof ScreenResult['resources'], string][] = [
  ['hotlines', phrase('Talk to someone right now')],
  ['safety_planning', phrase('Safety planning tools')],
  ['legal_protection', phrase('Legal protection')],
  ['shelter', phrase('Shelter & housing')],
  ['financial', phrase('Financial support')],
];

function Banner() {
  return (
    <Alert color="red" variant="light" data-testid="danger-banner">
      <Stack gap={6}>
        <Text fw={700}>{translate('If you are in immediate danger, leave this page and call 911.')}</Text>
        <Group gap="xs">
          <Text size="sm">{translate('National Domestic Violence Hotline')}:</Text>
          <PhoneNumber number="1-800-799-7233" />
          <Text size="sm">{translate('or text START to 88788, 24/7')}</Text>
          <PhoneNumber number="88788" action="text" body="START" label={translate('Text')} />
        </Group>
        <Text size="sm">
          {translate('Nothing identifying is stored. Your answers are sent once to generate the guidance and then discarded.')}
        </Text>
      </Stack>
    </Alert>
  );
}

function Resource({ item }: { item: ScreenResource }) {
  return (
    <Card withBorder p="sm">
      <Text fw={600}>
        <ServiceText>{item.name}</ServiceText>
      </Text>
      <Group gap="xs">
        {item.phone && <PhoneNumber number={item.phone} />}
        {item.text && (
          <>
            <Text size="sm">·</Text>
            <PhoneNumber number={item.text} action="text" label={translate('Text {number}', { number: item.text })} />
          </>
        )}
        {item.available && (
          <Text size="sm" c="dimmed">
            <ServiceText>{item.available}</ServiceText>
          </Text>
        )}
      </Group>
      <Text size="sm">
        <ServiceText>{item.description}</ServiceText>
      </Text>
      {item.url && isWebAddress(item.url) && (
        <Anchor
          size="sm"
          href={item.url}
          onClick={(event) => {
            event.preventDefault();
            void openExternal(item.url as string);
          }}
        >
          {translate('Website')}
        </Anchor>
      )}
    </Card>
  );
}

/**
 * The public danger screen. Answers live only in this page's memory: nothing is written to
 * the browser, and a failed submit keeps them.
 */
export default function LethalityScreen() {
  const [answers, setAnswers] = useState<DangerAnswer[]>(() => DANGER_QUESTIONS.map(() => undefined));
  const submit = useMutation({
    mutationFn: () => {
      if (!readyToSubmit(answers)) throw new Error(remainingLine(answers));
      return submitDangerScreen(answers);
    },
  });
  const result = submit.data;
  const again = () => {
    setAnswers(DANGER_QUESTIONS.map(() => undefined));
    submit.reset();
  };
  return (
    <Box bg="var(--mantine-color-body)" mih="100vh" py="xl">
      <Container size="md">
        <Stack gap="lg">
          <Title order={1} fz={26}>
            {translate('Lethality Assessment · Maryland Model')}
          </Title>
          <Banner />
          {result ? (
            <Stack gap="md" data-testid="danger-result">
              <Alert
                color={result.highDanger ? 'red' : 'blue'}
                variant="filled"
                title={
                  result.highDanger
                    ? translate('The screen shows elevated risk.')
                    : translate('The screen is below the high-danger threshold.')
                }
              >
                <ServiceText>{result.reason}</ServiceText>
              </Alert>
              <Card withBorder>
                <Title order={3}>{translate('What this could mean for you')}</Title>
                <Text mt="xs">
                  <ServiceText>{result.guidance}</ServiceText>
                </Text>
              </Card>
              {GROUPS.map(([key, label]) =>
                (result.resources?.[key] ?? []).length > 0 ? (
                  <Stack key={key} gap="xs">
                    <Title order={4}>{translate(label)}</Title>
                    {(result.resources[key] ?? []).map((item) => (
                      <Resource key={item.name} item={item} />
                    ))}
                  </Stack>
                ) : null,
              )}
              <Group>
                <Button variant="light" onClick={again}>
                  {translate('Take the screen again')}
                </Button>
              </Group>
            </Stack>
          ) : (
            <Stack gap="sm" data-testid="danger-form">
              {DANGER_QUESTIONS.map((question, index) => (
                <Card key={question} withBorder p="sm" bg={index < 3 ? 'red.9' : undefined} data-high={index < 3 || undefined}>
                  <Text fw={index < 3 ? 700 : 500}>
                    {index + 1}. {translate(question)}
                  </Text>
                  <SegmentedControl
                    mt="xs"
                    size="xs"
                    aria-label={translate('Question {n}', { n: index + 1 })}
                    value={answers[index] === undefined ? '' : answers[index] === null ? 'unsure' : String(answers[index])}
                    onChange={(value) => {
                      const next = [...answers];
                      next[index] = value === 'unsure' ? null : value === '1' ? 1 : 0;
                      setAnswers(next);
                    }}
                    data={[
                      { value: '1', label: translate('Yes') },
                      { value: '0', label: translate('No') },
                      { value: 'unsure', label: translate('Unsure / not answered') },
                    ]}
                  />
                </Card>
              ))}
              <Text size="sm" data-testid="remaining">
                {remainingLine(answers)}
              </Text>
              {submit.error && (
                <Alert color="red" variant="light" role="alert">
                  {submit.error.message}
                </Alert>
              )}
              <Group>
                <Button onClick={() => submit.mutate()} disabled={!readyToSubmit(answers)} loading={submit.isPending}>
                  {translate('See my result')}
                </Button>
              </Group>
            </Stack>
          )}
        </Stack>
      </Container>
    </Box>
  );
}
