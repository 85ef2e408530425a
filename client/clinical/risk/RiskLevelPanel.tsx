import { Alert, Button, Card, Group, List, Radio, Stack, Table, Text, Textarea, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchLevels, recordLevel, riskKeys } from './api';
import { isRiskLevel, LEVEL_INFO, levelInfo, RISK_LEVELS, type RiskLevel } from './risk.logic';
import { LevelBadge, LoadError, Loading, RiskNotice, SaveFooter } from './shared';
import type { Suggestion } from './types';
import { refreshCurrentRisk } from '../../core/ui/currentRisk';

const sourceName = (suggestion: Pick<Suggestion, 'source_type'>) => (suggestion.source_type === 'asq' ? 'ASQ' : 'C-SSRS');

function StratificationChart() {
  return (
    <Table withTableBorder striped data-testid="level-chart" fz="sm">
      <Table.Thead>
        <Table.Tr>
          <Table.Th>{translate('Level')}</Table.Th>
          <Table.Th>{translate('When')}</Table.Th>
          <Table.Th>{translate('Treatment frequency')}</Table.Th>
          <Table.Th>{translate('Actions')}</Table.Th>
        </Table.Tr>
      </Table.Thead>
      <Table.Tbody>
        {RISK_LEVELS.map((level) => (
          <Table.Tr key={level}>
            <Table.Td>
              <LevelBadge level={level} suffix={false} />
            </Table.Td>
            <Table.Td>{translate(LEVEL_INFO[level].when)}</Table.Td>
            <Table.Td>{translate(LEVEL_INFO[level].frequency)}</Table.Td>
            <Table.Td>
              <List size="sm">
                {LEVEL_INFO[level].actions.map((action) => (
                  <List.Item key={action}>{translate(action)}</List.Item>
                ))}
              </List>
            </Table.Td>
          </Table.Tr>
        ))}
      </Table.Tbody>
    </Table>
  );
}

interface Draft {
  level: RiskLevel | null;
  rationale: string;
  source: number | null;
}

function LevelForm({ patientId, draft, onDone }: { patientId: number; draft: Draft; onDone: () => void }) {
  const [form, setForm] = useState<Draft>(draft);
  const queryClient = useQueryClient();
  const save = useMutation({
    mutationFn: () =>
      recordLevel({ patient_id: patientId, level: form.level as RiskLevel, rationale: form.rationale, source_assessment_id: form.source }),
    onSuccess: async () => {
      await refreshCurrentRisk(queryClient);
      onDone();
    },
  });
  const info = form.level ? LEVEL_INFO[form.level] : null;
  return (
    <Card withBorder data-testid="level-form">
      <Stack gap="sm">
        <Radio.Group
          label={translate('Risk level')}
          value={form.level ?? ''}
          onChange={(value) => setForm({ ...form, level: isRiskLevel(value) ? value : null })}
        >
          <Group mt={4}>
            {RISK_LEVELS.map((level) => (
              <Radio key={level} value={level} label={translate(LEVEL_INFO[level].label)} color={LEVEL_INFO[level].color} />
            ))}
          </Group>
        </Radio.Group>
        {info && (
          <Alert variant="light" color={info.color} p="xs">
            <Text size="sm">{translate(info.when)}</Text>
            <Text size="sm" fw={600} mt={4}>
              {translate('Treatment frequency')}: {translate(info.frequency)}
            </Text>
          </Alert>
        )}
        <Textarea
          label={translate('Rationale')}
          autosize
          minRows={2}
          value={form.rationale}
          onChange={(event) => setForm({ ...form, rationale: event.currentTarget.value })}
        />
        <SaveFooter save={save} label={translate('Record risk level')} onCancel={onDone} disabled={!form.level} />
      </Stack>
    </Card>
  );
}

/** The documented suicide-risk level, its history, and the level the latest screen suggests. */
export function RiskLevelPanel({ patientId, embedded = false }: { patientId: number; embedded?: boolean }) {
  const query = useQuery({ queryKey: riskKeys.levels(patientId), queryFn: ({ signal }) => fetchLevels(patientId, signal) });
  const [draft, setDraft] = useState<Draft | null>(null);
  const [showChart, setShowChart] = useState(false);
  const [showHistory, setShowHistory] = useState(false);
  if (query.isPending) return <Loading />;
  if (query.isError) return <LoadError error={query.error} />;
  const { current, history, suggestion } = query.data;
  const info = current ? levelInfo(current.level) : null;
  const suggestionDiffers = suggestion && isRiskLevel(suggestion.level) && (!current || current.level !== suggestion.level);
  return (
    <Stack gap="md" data-testid="risk-level-panel">
      <Title order={3}>{translate('Risk Level')}</Title>
      {suggestionDiffers && suggestion && (
        <Alert color="orange" variant="light" data-testid="risk-suggestion">
          <Group justify="space-between">
            <Text size="sm">
              {translate('Latest {source} ({date}) suggests {level} risk.', {
                source: sourceName(suggestion),
                date: formatInstant(suggestion.administered_at, { dateStyle: 'medium' }),
                level: translate(LEVEL_INFO[suggestion.level as RiskLevel].label).toLowerCase(),
              })}
            </Text>
            <Button
              size="xs"
              onClick={() =>
                setDraft({
                  level: suggestion.level as RiskLevel,
                  source: suggestion.source_assessment_id,
                  rationale: translate('Auto-suggested from {source} ({severity}).', {
                    source: sourceName(suggestion),
                    severity: suggestion.severity_level ?? '',
                  }),
                })
              }
            >
              {translate('Use suggestion')}
            </Button>
          </Group>
        </Alert>
      )}
      {current ? (
        <Card withBorder>
          <Stack gap="xs">
            <Group>
              <LevelBadge level={current.level} />
              <Text size="sm" c="dimmed">
                {translate('Set {date}', { date: formatInstant(current.set_at) })}
                {current.source_assessment_id ? ` · ${translate('from C-SSRS/ASQ')}` : ''}
              </Text>
            </Group>
            {current.rationale && (
              <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                <ServiceText>{current.rationale}</ServiceText>
              </Text>
            )}
            {info && (
              <>
                <Text size="sm" fw={600}>
                  {translate('Treatment frequency')}: {translate(info.frequency)}
                </Text>
                <List size="sm">
                  {info.actions.map((action) => (
                    <List.Item key={action}>{translate(action)}</List.Item>
                  ))}
                </List>
              </>
            )}
          </Stack>
        </Card>
      ) : (
        <Text fw={600} data-testid="not-triaged">
          {translate('Not yet triaged')}
        </Text>
      )}
      {draft ? (
        <LevelForm key={JSON.stringify(draft)} patientId={patientId} draft={draft} onDone={() => setDraft(null)} />
      ) : (
        <Group>
          <Button onClick={() => setDraft({ level: null, rationale: '', source: null })}>
            {current ? translate('Re-triage') : translate('Set risk level')}
          </Button>
          <Button variant="subtle" onClick={() => setShowChart(!showChart)}>
            {showChart ? translate('Hide risk level chart') : translate('Show risk level chart')}
          </Button>
          {history.length >= 2 && (
            <Button variant="subtle" onClick={() => setShowHistory(!showHistory)}>
              {showHistory ? translate('Hide history') : translate('Show history ({n})', { n: history.length })}
            </Button>
          )}
        </Group>
      )}
      {showChart && <StratificationChart />}
      {showHistory && (
        <Table data-testid="level-history" fz="sm">
          <Table.Tbody>
            {history.map((entry) => (
              <Table.Tr key={entry.id}>
                <Table.Td>
                  <LevelBadge level={entry.level} suffix={false} />
                </Table.Td>
                <Table.Td>{formatInstant(entry.set_at)}</Table.Td>
                <Table.Td>
                  <ServiceText>{entry.rationale}</ServiceText>
                </Table.Td>
                <Table.Td>
                  <ServiceText>{entry.set_by ?? ''}</ServiceText>
                </Table.Td>
              </Table.Tr>
            ))}
          </Table.Tbody>
        </Table>
      )}
      {!embedded && <RiskNotice />}
    </Stack>
  );
}
