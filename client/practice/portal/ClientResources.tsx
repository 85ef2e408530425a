import { Alert, Anchor, Badge, Button, Group, Paper, Stack, Text, Title } from '@mantine/core';
import { IconPhone, IconMessage } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { phoneHref } from '../../core/lib/links';
import { get, keys } from './portalApi';
import { clientCountry, CRISIS_LINES, type CrisisLine } from './resources.logic';

function LineCard({ line }: { line: CrisisLine }) {
  const call = line.action !== 'text' ? phoneHref('call', line.number) : null;
  const text = line.action !== 'call' ? phoneHref('text', line.number, line.body) : null;
  return (
    <Paper withBorder radius="md" p="md" data-testid="crisis-line">
      <Stack gap={6}>
        <Group justify="space-between" wrap="nowrap">
          <Text fw={700}>{translate(line.label)}</Text>
          {line.emergency && (
            <Badge color="red" variant="light">
              {translate('Emergency')}
            </Badge>
          )}
        </Group>
        <Text size="xl" fw={800}>
          {line.number}
        </Text>
        {line.body && <Text size="sm">{translate('Text {word} to {number}', { word: line.body, number: line.number })}</Text>}
        <Group gap="xs">
          {call && (
            <Button component="a" href={call} leftSection={<IconPhone size={16} />} color={line.emergency ? 'red' : undefined}>
              {translate('Call')}
            </Button>
          )}
          {text && (
            <Button component="a" href={text} variant="light" leftSection={<IconMessage size={16} />}>
              {translate('Text')}
            </Button>
          )}
        </Group>
      </Stack>
    </Paper>
  );
}

const PLAN_TEXT: [string, string][] = [
  ['triggers', phrase('Warning signs and triggers')],
  ['reasons_for_living', phrase('Reasons for living')],
  ['future_plans', phrase('Plans to look forward to')],
  ['other_safety_steps', phrase('Steps to stay safe')],
];

/** The client's own safety plan, read-only; the crisis numbers above never wait for it. */
function SafetyPlan() {
  const plan = useQuery({
    queryKey: keys.safetyPlan,
    queryFn: ({ signal }) =>
      get<{ safety_plan: Record<string, unknown> | null }>('/client-portal/safety-plan', 'Could not load your safety plan.', signal),
    retry: false,
  });
  const content = plan.data?.safety_plan;
  if (!content) return null;
  const contacts = Object.values((content.contacts ?? {}) as Record<string, { name?: string; phone?: string }>).filter(
    (c) => c?.name || c?.phone,
  );
  return (
    <Paper withBorder radius="md" p="md" data-testid="safety-plan">
      <Stack gap="xs">
        <Title order={2} size="h4">
          {translate('Your safety plan')}
        </Title>
        {PLAN_TEXT.map(([key, label]) =>
          typeof content[key] === 'string' && content[key] ? (
            <div key={key}>
              <Text size="sm" fw={600}>
                {translate(label)}
              </Text>
              <Text size="sm">{content[key] as string}</Text>
            </div>
          ) : null,
        )}
        {contacts.length > 0 && (
          <div>
            <Text size="sm" fw={600}>
              {translate('People I can contact')}
            </Text>
            {contacts.map((c, i) => (
              <Text size="sm" key={i}>
                {[c.name, c.phone].filter(Boolean).join(' · ')}
              </Text>
            ))}
          </div>
        )}
      </Stack>
    </Paper>
  );
}

/** "/client/resources": help now. The numbers are part of the app, so they show even offline. */
export function ClientResources() {
  const country = clientCountry();
  const table = CRISIS_LINES[country] ?? CRISIS_LINES.US;
  return (
    <Stack gap="md" maw={640}>
      <div>
        <Title order={1} size="h2">
          {translate('Get help now')}
        </Title>
        <Text size="sm" c="dimmed">
          {translate('If you are in danger or thinking about harming yourself, reach out now. These lines answer day and night.')}
        </Text>
      </div>
      <Alert color="red" variant="light" title={translate('In an emergency')}>
        {translate('Call your local emergency number or go to the nearest emergency room.')}
      </Alert>
      {table?.lines.map((line) => (
        <LineCard key={line.label + line.number} line={line} />
      ))}
      <Text size="xs" c="dimmed">
        {translate('Numbers for: {country}.', { country: translate(table?.name ?? 'United States') })}{' '}
        <Anchor component={Link} to="/client/settings" size="xs">
          {translate('Change your location in Settings')}
        </Anchor>
      </Text>
      <SafetyPlan />
    </Stack>
  );
}

export default ClientResources;
