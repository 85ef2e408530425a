import {
  Alert,
  Badge,
  Button,
  Card,
  Checkbox,
  Divider,
  Group,
  NumberInput,
  Radio,
  Select,
  SimpleGrid,
  Stack,
  Table,
  Text,
  TextInput,
  Textarea,
  Title,
} from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchNssi, riskKeys, saveNssi } from './api';
import {
  AGREEMENT,
  HABITUATION,
  HABITUATION_SCALE,
  INTERFERENCE,
  LAST_TIME,
  LIKELIHOOD,
  LOCATIONS,
  NSSI_FORM_LABELS,
  NSSI_FUNCTIONS,
  OCCASIONS,
} from './labels';
import { LEVEL_INFO, levelInfo, nssiSeverity, suicidalIntentWarning, suicideFunctionEndorsed } from './risk.logic';
import { LevelBadge, LoadError, Loading, RiskNotice, SaveFooter, FlagChecks } from './shared';
import type { NssiContent, NssiRecord } from './types';
import { refreshCurrentRisk } from '../../core/ui/currentRisk';

const emptyContent = (): NssiContent => ({
  forms: {},
  forms_other: '',
  functions: {},
  functions_other: '',
  locations: {},
  locations_other: '',
  habituation: {},
  interference: {},
});

const labelOf = (list: [string, string][], key: string | null | undefined) => {
  const found = list.find(([k]) => k === key);
  return found ? translate(found[1]) : '';
};

function Rating({
  label,
  scale,
  value,
  onChange,
}: {
  label: string;
  scale: [number, string][];
  value: number | null | undefined;
  onChange: (v: number | null) => void;
}) {
  return (
    <Select
      size="xs"
      label={label}
      clearable
      placeholder={translate('Not answered')}
      value={typeof value === 'number' ? String(value) : null}
      onChange={(v) => onChange(v === null ? null : Number(v))}
      data={scale.map(([score, text]) => ({ value: String(score), label: `${score} · ${translate(text)}` }))}
    />
  );
}

const INTENT_WARNING =
  '⚠️ This may not be NSSI - suicidal intent is indicated. Use the suicide-risk protocol (SAFE-T) and Risk Level above.';

function NssiForm({ patientId, onSaved, onCancel }: { patientId: number; onSaved: () => void; onCancel?: () => void }) {
  const [content, setContent] = useState<NssiContent>(emptyContent);
  const [note, setNote] = useState('');
  const set = (patch: Partial<NssiContent>) => setContent((old) => ({ ...old, ...patch }));
  const queryClient = useQueryClient();
  const save = useMutation({
    mutationFn: () => saveNssi({ patient_id: patientId, content, clinical_note: note }),
    onSuccess: async () => {
      await refreshCurrentRisk(queryClient);
      onSaved();
    },
  });
  const live = nssiSeverity(content);
  const number = (key: 'estimate_total' | 'days_past_year' | 'age_first' | 'age_last', label: string, max: number) => (
    <NumberInput
      size="xs"
      label={label}
      min={0}
      max={max}
      allowDecimal={false}
      value={content[key] ?? ''}
      onChange={(v) => set({ [key]: typeof v === 'number' ? v : null })}
    />
  );
  return (
    <Card withBorder data-testid="nssi-form">
      <Stack gap="md">
        <Card withBorder bg="var(--nuvo-surface)" p="sm" data-testid="live-severity">
          <Group gap="xs">
            <Text fw={600}>{translate('Live severity')}:</Text>
            {live.severity ? (
              <LevelBadge level={live.severity} suffix={false} />
            ) : (
              <Text c="dimmed">{translate('Select forms to compute')}</Text>
            )}
            {live.reasons.map((reason) => (
              <Badge key={reason} variant="outline" color="gray">
                {translate(reason)}
              </Badge>
            ))}
          </Group>
        </Card>
        <Title order={4}>{translate('Forms of self-injury')}</Title>
        <FlagChecks items={NSSI_FORM_LABELS} value={content.forms} onChange={(v) => set({ forms: v })} />
        <TextInput
          size="xs"
          label={translate('Other form')}
          value={content.forms_other}
          onChange={(e) => set({ forms_other: e.currentTarget.value })}
        />
        <Divider />
        <Title order={4}>{translate('Functions: "I hurt myself..."')}</Title>
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          {NSSI_FUNCTIONS.map(([key, text]) => (
            <Rating
              key={key}
              label={translate(text)}
              scale={AGREEMENT}
              value={content.functions[key]}
              onChange={(v) => set({ functions: { ...content.functions, [key]: v } })}
            />
          ))}
        </SimpleGrid>
        <TextInput
          size="xs"
          label={translate('Other function')}
          value={content.functions_other}
          onChange={(e) => set({ functions_other: e.currentTarget.value })}
        />
        {suicideFunctionEndorsed(content) && (
          <Radio.Group
            label={translate('Suicidal intent endorsed. Was practicing or attempting suicide the primary reason?')}
            value={content.suicide_primary ?? ''}
            onChange={(v) => set({ suicide_primary: v as NssiContent['suicide_primary'] })}
          >
            <Group mt={4}>
              <Radio value="yes" label={translate('Yes')} />
              <Radio value="no" label={translate('No')} />
              <Radio value="unsure" label={translate('Not sure')} />
            </Group>
          </Radio.Group>
        )}
        {suicidalIntentWarning(content) && (
          <Alert color="red" variant="light" data-testid="intent-warning">
            {translate(INTENT_WARNING)}
          </Alert>
        )}
        <Divider />
        <SimpleGrid cols={{ base: 1, sm: 3 }}>
          <Select
            size="xs"
            label={translate('Last time')}
            clearable
            value={content.last_time ?? null}
            onChange={(v) => set({ last_time: v ?? undefined })}
            data={LAST_TIME.map(([value, label]) => ({ value, label: translate(label) }))}
          />
          <Select
            size="xs"
            label={translate('Likely to do it again')}
            clearable
            value={content.likelihood_again ?? null}
            onChange={(v) => set({ likelihood_again: v ?? undefined })}
            data={LIKELIHOOD.map(([value, label]) => ({ value, label: translate(label) }))}
          />
          <Select
            size="xs"
            label={translate('Total occasions')}
            clearable
            value={content.total_occasions ?? null}
            onChange={(v) => set({ total_occasions: v ?? undefined })}
            data={OCCASIONS.map(([value, label]) => ({ value, label: translate(label) }))}
          />
          {number('estimate_total', translate('Estimated total'), 100000)}
          {number('days_past_year', translate('Days in the past year'), 366)}
          {number('age_first', translate('Age the first time'), 120)}
          {number('age_last', translate('Age the last time'), 120)}
        </SimpleGrid>
        <Title order={4}>{translate('Locations on the body')}</Title>
        <FlagChecks items={LOCATIONS} value={content.locations} onChange={(v) => set({ locations: v })} />
        <TextInput
          size="xs"
          label={translate('Other location')}
          value={content.locations_other}
          onChange={(e) => set({ locations_other: e.currentTarget.value })}
        />
        <Title order={4}>{translate('Habituation')}</Title>
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          {HABITUATION.map(([key, text]) => (
            <Rating
              key={key}
              label={translate(text)}
              scale={HABITUATION_SCALE}
              value={content.habituation[key]}
              onChange={(v) => set({ habituation: { ...content.habituation, [key]: v } })}
            />
          ))}
        </SimpleGrid>
        <Title order={4}>{translate('Interference with life')}</Title>
        <FlagChecks items={INTERFERENCE} value={content.interference} onChange={(v) => set({ interference: v })} />
        <Checkbox
          size="xs"
          label={translate('No interference')}
          checked={content.no_interference === true}
          onChange={(e) => set({ no_interference: e.currentTarget.checked })}
        />
        <Textarea label={translate('Clinical note')} autosize minRows={3} value={note} onChange={(e) => setNote(e.currentTarget.value)} />
        <SaveFooter save={save} label={translate('Save NSSI assessment')} onCancel={onCancel} />
      </Stack>
    </Card>
  );
}

function Summary({ record }: { record: NssiRecord }) {
  const forms = NSSI_FORM_LABELS.filter(([key]) => record.content.forms?.[key] === true).map(([, label]) => translate(label));
  if (record.content.forms_other) forms.push(record.content.forms_other);
  const agreed = NSSI_FUNCTIONS.filter(([key]) => (record.content.functions?.[key] ?? 0) >= 3).map(([, label]) => translate(label));
  return (
    <Card withBorder data-testid="nssi-latest">
      <Stack gap="xs">
        <Group>
          {levelInfo(record.severity) ? (
            <LevelBadge level={record.severity} suffix={false} />
          ) : (
            <Badge color="gray">{translate('Not assessed')}</Badge>
          )}
          <Text size="sm">
            {translate('Completed {date}', { date: formatInstant(record.administered_at) })} ·{' '}
            {translate('{n} forms', { n: record.forms_count })}
            {record.last_occurrence ? ` · ${translate('last episode')}: ${labelOf(LAST_TIME, record.last_occurrence)}` : ''}
          </Text>
        </Group>
        {record.suicidal_function && (
          <Alert color="red" variant="light" data-testid="saved-intent-warning">
            {translate('⚠️ Suicidal intent was indicated - consider the suicide-risk protocol (SAFE-T), not the NSSI track.')}
          </Alert>
        )}
        {forms.length > 0 && (
          <Text size="sm">
            {translate('Forms')}: {forms.join(', ')}
          </Text>
        )}
        {agreed.length > 0 && (
          <Text size="sm">
            {translate('Functions (agreed)')}: {agreed.join(', ')}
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

/** The self-injury assessment: append-only, severity computed as it is filled. */
export function NssiPanel({ patientId }: { patientId: number }) {
  const query = useQuery({ queryKey: riskKeys.nssi(patientId), queryFn: ({ signal }) => fetchNssi(patientId, signal) });
  const [editing, setEditing] = useState(false);
  if (query.isPending) return <Loading />;
  if (query.isError) return <LoadError error={query.error} />;
  const { latest, history } = query.data;
  return (
    <Stack gap="md" data-testid="nssi-panel">
      <Title order={3}>{translate('Self-Injury (BNSSI-AT)')}</Title>
      {editing || !latest ? (
        <NssiForm patientId={patientId} onSaved={() => setEditing(false)} onCancel={latest ? () => setEditing(false) : undefined} />
      ) : (
        <>
          <Summary record={latest} />
          <Group>
            <Button onClick={() => setEditing(true)}>{translate('New self-injury assessment')}</Button>
          </Group>
        </>
      )}
      {history.length > 1 && (
        <Table fz="sm">
          <Table.Tbody>
            {history.slice(1).map((record) => (
              <Table.Tr key={record.id}>
                <Table.Td>
                  {levelInfo(record.severity) ? translate(LEVEL_INFO[record.severity as 'high'].label) : translate('Not assessed')}
                </Table.Td>
                <Table.Td>{translate('{n} forms', { n: record.forms_count })}</Table.Td>
                <Table.Td>{labelOf(LAST_TIME, record.last_occurrence)}</Table.Td>
                <Table.Td>{formatInstant(record.administered_at)}</Table.Td>
              </Table.Tr>
            ))}
          </Table.Tbody>
        </Table>
      )}
      <Text size="xs" c="dimmed">
        {translate(
          'Whitlock J, Exner-Cortens D, Purington A. Assessment of nonsuicidal self-injury: development and initial validation of the Non-Suicidal Self-Injury–Assessment Tool (NSSI-AT). Psychological Assessment. 2014;26(3):935-946.',
        )}{' '}
        {translate('Cornell Research Program on Self-Injury and Recovery.')}
      </Text>
      <RiskNotice />
    </Stack>
  );
}
