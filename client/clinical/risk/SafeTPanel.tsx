import { Alert, Button, Card, Divider, Group, List, Radio, Select, SimpleGrid, Stack, Table, Text, Textarea, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { instrumentById } from '../assessments';
import { fetchSafeT, riskKeys, saveSafeT } from './api';
import {
  ACTIVATING_EVENTS,
  CLINICAL_STATUS,
  INTENSITY_OPTIONS,
  PROTECTIVE_EXTERNAL,
  PROTECTIVE_INTERNAL,
  TREATMENT_HISTORY,
} from './labels';
import {
  behaviorSummary,
  IDEATION_ITEMS,
  ideationSkipped,
  intensityTotal,
  INTENSITY_ITEMS,
  isRiskLevel,
  LEVEL_INFO,
  RISK_LEVELS,
  safeTLevel,
  savedSafeTLevel,
  type RiskLevel,
} from './risk.logic';
import { LevelBadge, LoadError, Loading, RiskNotice, SaveFooter, YesNo, FlagChecks } from './shared';
import type { Flags, SafeTContent, SafeTRecord } from './types';
import { refreshCurrentRisk } from '../../core/ui/currentRisk';

const emptyContent = (): SafeTContent => ({
  ideation: {},
  activating_events: {},
  treatment_history: {},
  clinical_status: {},
  lethal_means_note: '',
  protective_internal: {},
  protective_external: {},
  intensity: {},
});

// The screener's own questions, so SAFE-T asks exactly what the C-SSRS asks.
const question = (index: number) => instrumentById('cssrs')?.questions[index]?.text ?? '';

function FlagGroup({
  label,
  items,
  value,
  onChange,
}: {
  label: string;
  items: [string, string][];
  value: Flags;
  onChange: (v: Flags) => void;
}) {
  return (
    <Stack gap={4}>
      <Text size="sm" fw={600}>
        {label}
      </Text>
      <FlagChecks items={items} value={value} onChange={onChange} />
    </Stack>
  );
}

function SafeTForm({ patientId, onSaved, onCancel }: { patientId: number; onSaved: (message: string) => void; onCancel?: () => void }) {
  const [content, setContent] = useState<SafeTContent>(emptyContent);
  const [choice, setChoice] = useState<RiskLevel | null>(null);
  const [note, setNote] = useState('');
  const queryClient = useQueryClient();
  const computed = safeTLevel(content);
  const set = (patch: Partial<SafeTContent>) => setContent((old) => ({ ...old, ...patch }));
  const save = useMutation({
    mutationFn: () => saveSafeT({ patient_id: patientId, content, risk_level: savedSafeTLevel(choice, computed), clinical_note: note }),
    onSuccess: async (reply) => {
      await refreshCurrentRisk(queryClient);
      const recorded = typeof reply.risk_level === 'object' && reply.risk_level ? reply.risk_level.level : null;
      onSaved(
        isRiskLevel(recorded)
          ? translate('Saved · Risk Level set to {level}.', { level: translate(LEVEL_INFO[recorded].label).toLowerCase() })
          : translate('Saved.'),
      );
    },
  });
  const skipped = ideationSkipped(content);
  return (
    <Card withBorder data-testid="safe-t-form">
      <Stack gap="md">
        <Title order={4}>{translate('Suicidal ideation (past month)')}</Title>
        {IDEATION_ITEMS.map((item, index) => {
          const greyed = skipped && item.n >= 3;
          return (
            <Group key={item.key} justify="space-between" wrap="nowrap" opacity={greyed ? 0.5 : 1} data-testid={`ideation-${item.key}`}>
              <Stack gap={0}>
                <Text size="sm" fw={600}>
                  {item.n}. {translate(item.label)}
                </Text>
                <Text size="xs" c="dimmed">
                  {translate(question(index))}
                </Text>
              </Stack>
              <YesNo
                label={translate(item.label)}
                value={content.ideation[item.key]}
                onChange={(v) => set({ ideation: { ...content.ideation, [item.key]: v } })}
              />
            </Group>
          );
        })}
        {skipped && (
          <Text size="xs" c="dimmed">
            {translate('Items 3 to 5 are skipped because the "actual thoughts" question was answered No; they can still be answered.')}
          </Text>
        )}
        <Divider />
        <Title order={4}>{translate('Suicidal behavior')}</Title>
        <Group justify="space-between" wrap="nowrap">
          <Text size="sm">{translate(question(5))}</Text>
          <YesNo
            label={translate('Lifetime behavior')}
            value={content.behavior_lifetime}
            onChange={(v) => set({ behavior_lifetime: v, behavior_past_3mo: v === 'yes' ? content.behavior_past_3mo : undefined })}
          />
        </Group>
        {content.behavior_lifetime === 'yes' && (
          <Group justify="space-between" wrap="nowrap">
            <Text size="sm">{translate('Was it within the past 3 months?')}</Text>
            <YesNo
              label={translate('Within the past 3 months')}
              value={content.behavior_past_3mo}
              onChange={(v) => set({ behavior_past_3mo: v })}
            />
          </Group>
        )}
        <Divider />
        <Title order={4}>{translate('Risk factors')}</Title>
        <FlagGroup
          label={translate('Activating events')}
          items={ACTIVATING_EVENTS}
          value={content.activating_events}
          onChange={(v) => set({ activating_events: v })}
        />
        <FlagGroup
          label={translate('Treatment history')}
          items={TREATMENT_HISTORY}
          value={content.treatment_history}
          onChange={(v) => set({ treatment_history: v })}
        />
        <FlagGroup
          label={translate('Clinical status')}
          items={CLINICAL_STATUS}
          value={content.clinical_status}
          onChange={(v) => set({ clinical_status: v })}
        />
        <Radio.Group
          label={translate('Access to lethal means')}
          value={content.lethal_means_access ?? ''}
          onChange={(v) => set({ lethal_means_access: v as SafeTContent['lethal_means_access'] })}
        >
          <Group mt={4}>
            <Radio value="yes" label={translate('Yes')} />
            <Radio value="no" label={translate('No')} />
            <Radio value="unknown" label={translate('Unknown')} />
          </Group>
        </Radio.Group>
        <Textarea
          label={translate('Means details / removal plan')}
          autosize
          minRows={2}
          value={content.lethal_means_note}
          onChange={(e) => set({ lethal_means_note: e.currentTarget.value })}
        />
        <Title order={4}>{translate('Protective factors')}</Title>
        <FlagGroup
          label={translate('Internal')}
          items={PROTECTIVE_INTERNAL}
          value={content.protective_internal}
          onChange={(v) => set({ protective_internal: v })}
        />
        <FlagGroup
          label={translate('External')}
          items={PROTECTIVE_EXTERNAL}
          value={content.protective_external}
          onChange={(v) => set({ protective_external: v })}
        />
        <Divider />
        <Title order={4}>{translate('Intensity of ideation (most severe)')}</Title>
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          {INTENSITY_ITEMS.map((key) => {
            const item = INTENSITY_OPTIONS[key] as (typeof INTENSITY_OPTIONS)[string];
            const value = content.intensity[key];
            return (
              <Select
                key={key}
                label={translate(item.label)}
                clearable
                placeholder={translate('Not answered')}
                value={typeof value === 'number' ? String(value) : null}
                onChange={(v) => set({ intensity: { ...content.intensity, [key]: v === null ? null : Number(v) } })}
                data={item.options.map(([score, text]) => ({ value: String(score), label: `${score} · ${translate(text)}` }))}
              />
            );
          })}
        </SimpleGrid>
        <Text fw={600} data-testid="intensity-total">
          {translate('Intensity total')}: {translate('{n}/25', { n: intensityTotal(content.intensity) })}
        </Text>
        <Divider />
        {computed ? (
          <Alert color={LEVEL_INFO[computed].color} variant="light" data-testid="computed-level">
            {translate('Computed from ideation/behavior: {level} risk. Confirm or override below.', {
              level: translate(LEVEL_INFO[computed].label).toLowerCase(),
            })}
          </Alert>
        ) : (
          <Text size="sm" c="dimmed">
            {translate('No level computed yet: no ideation or behavior endorsed.')}
          </Text>
        )}
        <Radio.Group label={translate('Risk level')} value={choice ?? ''} onChange={(v) => setChoice(isRiskLevel(v) ? v : null)}>
          <Group mt={4}>
            {RISK_LEVELS.map((level) => (
              <Radio key={level} value={level} label={translate(LEVEL_INFO[level].label)} />
            ))}
            {choice && (
              <Button size="compact-xs" variant="subtle" onClick={() => setChoice(null)}>
                {translate('Use computed level')}
              </Button>
            )}
          </Group>
        </Radio.Group>
        <Textarea label={translate('Clinical note')} autosize minRows={3} value={note} onChange={(e) => setNote(e.currentTarget.value)} />
        <SaveFooter save={save} label={translate('Save SAFE-T')} onCancel={onCancel} />
      </Stack>
    </Card>
  );
}

function Summary({ record }: { record: SafeTRecord }) {
  const endorsed = IDEATION_ITEMS.filter((item) => record.content.ideation?.[item.key] === 'yes');
  const behavior = behaviorSummary(record.content ?? { ideation: {} });
  return (
    <Card withBorder data-testid="safe-t-latest">
      <Stack gap="xs">
        <Group>
          <LevelBadge level={record.risk_level} />
          <Text size="sm">
            {translate('Completed {date} · intensity {n}/25', { date: formatInstant(record.administered_at), n: record.intensity_total })}
          </Text>
        </Group>
        {endorsed.length > 0 && (
          <List size="sm">
            {endorsed.map((item) => (
              <List.Item key={item.key}>
                {item.n}. {translate(item.label)}
              </List.Item>
            ))}
          </List>
        )}
        <Text size="sm">
          {translate('Behavior')}:{' '}
          {behavior === 'recent'
            ? translate('Yes - within past 3 months')
            : behavior === 'lifetime'
              ? translate('Yes - lifetime (>3 months ago)')
              : translate('None reported')}
        </Text>
        {record.content.lethal_means_access && (
          <Text size="sm">
            {translate('Access to lethal means')}:{' '}
            {translate(
              record.content.lethal_means_access === 'yes' ? 'Yes' : record.content.lethal_means_access === 'no' ? 'No' : 'Unknown',
            )}
            {record.content.lethal_means_note ? ' — ' : ''}
            <ServiceText>{record.content.lethal_means_note}</ServiceText>
          </Text>
        )}
        {record.clinical_note && (
          <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
            <ServiceText>{record.clinical_note}</ServiceText>
          </Text>
        )}
      </Stack>
    </Card>
  );
}

/** SAFE-T with the full C-SSRS: append-only; the newest is summarised, older ones listed. */
export function SafeTPanel({ patientId, embedded = false }: { patientId: number; embedded?: boolean }) {
  const query = useQuery({ queryKey: riskKeys.safeT(patientId), queryFn: ({ signal }) => fetchSafeT(patientId, signal) });
  const [editing, setEditing] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  if (query.isPending) return <Loading />;
  if (query.isError) return <LoadError error={query.error} />;
  const { latest, history } = query.data;
  const formOpen = editing || !latest;
  return (
    <Stack gap="md" data-testid="safe-t-panel">
      <Title order={3}>{translate('SAFE-T')}</Title>
      {message && (
        <Alert color="teal" variant="light" data-testid="safe-t-saved">
          {message}
        </Alert>
      )}
      {formOpen ? (
        <SafeTForm
          patientId={patientId}
          onCancel={latest ? () => setEditing(false) : undefined}
          onSaved={(text) => {
            setMessage(text);
            setEditing(false);
          }}
        />
      ) : (
        latest && (
          <>
            <Summary record={latest} />
            <Group>
              <Button
                onClick={() => {
                  setMessage(null);
                  setEditing(true);
                }}
              >
                {translate('New SAFE-T')}
              </Button>
            </Group>
          </>
        )
      )}
      {history.length > 1 && (
        <Table fz="sm" data-testid="safe-t-history">
          <Table.Tbody>
            {history.slice(1).map((record) => (
              <Table.Tr key={record.id}>
                <Table.Td>
                  <LevelBadge level={record.risk_level} suffix={false} />
                </Table.Td>
                <Table.Td>{translate('intensity {n}/25', { n: record.intensity_total })}</Table.Td>
                <Table.Td>{formatInstant(record.administered_at)}</Table.Td>
              </Table.Tr>
            ))}
          </Table.Tbody>
        </Table>
      )}
      <Text size="xs" c="dimmed">
        {translate('SAFE-T: Suicide Assessment Five-step Evaluation and Triage (SAMHSA).')}{' '}
        {translate(
          'C-SSRS: Posner K, Brown GK, Stanley B, et al. The Columbia–Suicide Severity Rating Scale: initial validity and internal consistency findings from three multisite studies with adolescents and adults. American Journal of Psychiatry. 2011;168(12):1266-1277.',
        )}
      </Text>
      {!embedded && <RiskNotice />}
    </Stack>
  );
}
