import { Alert, Badge, Button, Group, Paper, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { decideSuggestion, enrichSession } from './api';
import { GROUPS, severityColor, statusOf, withStatus, type Enrichment, type GroupKey } from './enrich.logic';

interface Props {
  sessionId: number;
  locked: boolean;
  /** Appends a plan suggestion to the note's plan; absent while the note is locked. */
  onAddToPlan?: (line: string) => void;
}

const CONFIDENCE: Record<string, string> = { high: phrase('High'), medium: phrase('Medium'), low: phrase('Low') };

type Item = { id: number; status?: string } & Record<string, unknown>;
const str = (value: unknown): string => (typeof value === 'string' ? value : '');

function Body({ group, item }: { group: GroupKey; item: Item }) {
  switch (group) {
    case 'icd10_suggestions':
      return (
        <>
          <Group gap={6}>
            <Badge size="sm" variant="light">
              <ServiceText>{str(item.code)}</ServiceText>
            </Badge>
            <Text size="sm">
              <ServiceText>{str(item.description)}</ServiceText>
            </Text>
          </Group>
          <Text size="xs" c="dimmed">
            {translate('Confidence: {level}', { level: translate(CONFIDENCE[str(item.confidence)] ?? CONFIDENCE.low!) })}
          </Text>
        </>
      );
    case 'risk_flags':
      return (
        <>
          <Group gap={6}>
            <Badge size="sm" color={severityColor(item.severity)}>
              {item.severity === 'critical'
                ? translate('Critical')
                : item.severity === 'warning'
                  ? translate('Warning')
                  : translate('Note')}
            </Badge>
            <Text size="sm" fw={500}>
              <ServiceText>{str(item.label)}</ServiceText>
            </Text>
          </Group>
          {str(item.snippet) && (
            <Text size="xs" c="dimmed">
              …<ServiceText>{str(item.snippet)}</ServiceText>…
            </Text>
          )}
          <Text size="xs">
            <ServiceText>{str(item.detail)}</ServiceText>
          </Text>
        </>
      );
    case 'continuity_threads':
      return (
        <>
          <Text size="sm" fw={500}>
            <ServiceText>{str(item.theme)}</ServiceText>
          </Text>
          <Text size="xs" c="dimmed">
            {translate('Also on {dates}', {
              dates: (Array.isArray(item.dates) ? item.dates : []).map((date) => formatDay(String(date))).join(', '),
            })}
          </Text>
          {str(item.context) && (
            <Text size="xs">
              <ServiceText>{str(item.context)}</ServiceText>
            </Text>
          )}
        </>
      );
    case 'goal_alignment':
      return (
        <>
          <Text size="sm">
            <ServiceText>{str(item.goal)}</ServiceText>
          </Text>
          <Text size="xs" c="dimmed">
            <ServiceText>{str(item.session_link)}</ServiceText>
          </Text>
          <Badge size="xs" variant="light" color={item.progress === 'addressed' ? 'teal' : 'yellow'}>
            {item.progress === 'addressed' ? translate('Addressed') : translate('Not addressed')}
          </Badge>
        </>
      );
    case 'plan_suggestions':
      return (
        <>
          <Text size="sm">
            <ServiceText>{str(item.suggestion)}</ServiceText>
          </Text>
          <Text size="xs" c="dimmed">
            <ServiceText>{str(item.rationale)}</ServiceText>
          </Text>
        </>
      );
  }
}

/** Suggestions tying a saved note to the chart; each can be accepted or dismissed. */
export function EnrichPanel({ sessionId, locked, onAddToPlan }: Props) {
  const [enrichment, setEnrichment] = useState<Enrichment | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const run = async () => {
    setBusy(true);
    setError(null);
    try {
      setEnrichment(await enrichSession(sessionId));
    } catch (e) {
      setError(e instanceof Error ? e.message : translate('Enrichment failed ({status})', { status: 0 }));
    } finally {
      setBusy(false);
    }
  };

  // Shown at once; put back as it was if the service does not take it.
  const decide = async (id: number, decision: 'accept' | 'dismiss') => {
    if (!enrichment) return;
    const before = statusOf(enrichment, id) ?? 'open';
    setEnrichment((current) => current && withStatus(current, id, decision === 'accept' ? 'accepted' : 'dismissed'));
    setError(null);
    try {
      await decideSuggestion(sessionId, id, decision);
    } catch (e) {
      setEnrichment((current) => current && withStatus(current, id, before));
      setError(e instanceof Error ? e.message : translate('Enrichment failed ({status})', { status: 0 }));
    }
  };

  const empty = enrichment && GROUPS.every(({ key }) => !(enrichment[key]?.length ?? 0));
  return (
    <Stack gap="sm" data-testid="enrich-panel">
      <Button
        size="xs"
        variant="light"
        onClick={() => void run()}
        loading={busy}
        h="auto"
        py={6}
        // The long label wraps on a narrow screen instead of being cut off.
        styles={{ label: { whiteSpace: 'normal', textAlign: 'center' } }}
      >
        {translate('Enrich Note, ICD-10, Risk Flags, Continuity')}
      </Button>
      {error && (
        <Alert color="red" variant="light" role="alert">
          {error}
        </Alert>
      )}
      {!enrichment && !busy && !error && (
        <Text size="sm" c="dimmed">
          {translate('Compare this note with the chart: codes, risk, themes from earlier sessions and the last plan.')}
        </Text>
      )}
      {empty && (
        <Text size="sm" c="dimmed">
          {translate('Nothing to suggest for this note.')}
        </Text>
      )}
      {enrichment &&
        GROUPS.map(({ key, title }) => {
          const items = (enrichment[key] ?? []) as Item[];
          if (!items.length) return null;
          return (
            <Stack key={key} gap={6}>
              <Text size="xs" fw={700} tt="uppercase" c="dimmed">
                {translate(title)}
              </Text>
              {items.map((item) => {
                const status = item.status ?? 'open';
                return (
                  <Paper
                    key={item.id}
                    withBorder
                    radius="sm"
                    p="xs"
                    opacity={status === 'dismissed' ? 0.55 : 1}
                    data-testid={`suggestion-${item.id}`}
                  >
                    <Stack gap={4}>
                      <Body group={key} item={item} />
                      {status === 'open' ? (
                        <Group gap={6}>
                          {key === 'plan_suggestions' && onAddToPlan && !locked && (
                            <Button
                              size="compact-xs"
                              onClick={() => {
                                onAddToPlan(str(item.suggestion));
                                void decide(item.id, 'accept');
                              }}
                            >
                              {translate('Add to Plan')}
                            </Button>
                          )}
                          <Button size="compact-xs" variant="light" color="teal" onClick={() => void decide(item.id, 'accept')}>
                            {translate('Accept')}
                          </Button>
                          <Button size="compact-xs" variant="subtle" color="gray" onClick={() => void decide(item.id, 'dismiss')}>
                            {translate('Dismiss')}
                          </Button>
                        </Group>
                      ) : (
                        <Badge size="xs" variant="outline" color={status === 'accepted' ? 'teal' : 'gray'}>
                          {status === 'accepted' ? translate('Accepted') : translate('Dismissed')}
                        </Badge>
                      )}
                    </Stack>
                  </Paper>
                );
              })}
            </Stack>
          );
        })}
    </Stack>
  );
}
