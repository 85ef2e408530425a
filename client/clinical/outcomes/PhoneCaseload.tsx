import { Alert, Badge, Button, Card, Group, Loader, SegmentedControl, Stack, Text, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { fetchCaseload, outcomeKeys } from './api';
import { urgencyRank, urgentCaseload, type CaseloadFilter } from './outcomes.logic';
import type { CaseloadRow } from './types';
import { RiskChip } from '../risk';

const EMPTY: Record<CaseloadFilter, string> = {
  all: phrase('No caseload yet.'),
  attention: phrase('No one needs attention right now.'),
  overdue: phrase('No overdue assessments.'),
};

const TREND: Record<string, { label: string; color: string }> = {
  WORSENING: { label: phrase('Worsening'), color: 'red' },
  DETERIORATION: { label: phrase('Worsening'), color: 'red' },
  STABLE: { label: phrase('Stable'), color: 'gray' },
  IMPROVING: { label: phrase('Improving'), color: 'teal' },
  IMPROVEMENT: { label: phrase('Improving'), color: 'teal' },
};

function Score({ name, value, severity, color }: { name: string; value: number | null; severity: string | null; color: string | null }) {
  return value === null ? (
    <Text size="xs" c="dimmed">
      {name} {translate('Not assessed')}
    </Text>
  ) : (
    <Badge size="sm" variant="light" color={color ?? 'gray'} autoContrast>
      {name} {value}
      {severity ? ` · ${isolate(severity)}` : ''}
    </Badge>
  );
}

function Row({ row }: { row: CaseloadRow }) {
  const navigate = useNavigate();
  const trend = TREND[String(row.trend ?? '').toUpperCase()];
  return (
    <Card
      withBorder
      padding="sm"
      component="button"
      type="button"
      onClick={() => navigate(`/m/clients/${row.patient_id}`)}
      style={{
        textAlign: 'start',
        cursor: 'pointer',
        borderLeft: urgencyRank(row) <= 1 ? '4px solid var(--mantine-color-red-6)' : undefined,
      }}
      data-testid="phone-caseload-row"
    >
      <Stack gap={4} style={{ minWidth: 0 }}>
        <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
          {row.has_critical_alert && '🚨 '}
          {isolate(row.client_label) || translate('Client')}
        </Text>
        <Group gap={6}>
          <Score name="PHQ-9" value={row.phq9_latest} severity={row.phq9_severity} color={row.phq9_color} />
          <Score name="GAD-7" value={row.gad7_latest} severity={row.gad7_severity} color={row.gad7_color} />
        </Group>
        <Group gap={6}>
          {row.current_risk !== undefined && <RiskChip risk={row.current_risk} size="xs" />}
          {trend && (
            <Badge size="xs" color={trend.color} variant="dot">
              {translate(trend.label)}
            </Badge>
          )}
          {row.risk_flags > 0 && (
            <Badge size="xs" color="red" variant="light">
              {translate('Risk flags: {n}', { n: row.risk_flags })}
            </Badge>
          )}
          {row.overdue_count > 0 && (
            <Badge size="xs" color="orange" variant="light">
              {translate('Overdue')}
            </Badge>
          )}
          {row.never_assessed && (
            <Badge size="xs" color="gray" variant="light">
              {translate('Never assessed')}
            </Badge>
          )}
        </Group>
      </Stack>
    </Card>
  );
}

/** The caseload on a phone: one list, the clients who most need a look at the top. */
export default function PhoneCaseload() {
  const caseload = useQuery({ queryKey: outcomeKeys.caseload, queryFn: fetchCaseload });
  const [filter, setFilter] = useState<CaseloadFilter>('all');
  const rows = caseload.data ?? [];
  const count = (which: CaseloadFilter) => urgentCaseload(rows, which).length;
  const shown = urgentCaseload(rows, filter);
  return (
    <Stack p="sm" gap="sm">
      <Stack gap={0}>
        <Title order={3}>{translate('Outcomes')}</Title>
        <Text size="sm" c="dimmed">
          {translate('ordered by clinical urgency')}
        </Text>
      </Stack>
      {caseload.isPending ? (
        <Loader />
      ) : caseload.isError ? (
        <Alert color="red" variant="light">
          <Group justify="space-between">
            <Text size="sm">{translate("Couldn't load outcomes.")}</Text>
            <Button size="compact-sm" variant="default" onClick={() => void caseload.refetch()}>
              {translate('Retry')}
            </Button>
          </Group>
        </Alert>
      ) : (
        <>
          <SegmentedControl
            fullWidth
            value={filter}
            onChange={(value) => setFilter(value as CaseloadFilter)}
            data={[
              { value: 'all', label: translate('All ({n})', { n: count('all') }) },
              { value: 'attention', label: translate('Attention ({n})', { n: count('attention') }) },
              { value: 'overdue', label: translate('Overdue ({n})', { n: count('overdue') }) },
            ]}
          />
          {shown.length === 0 ? (
            <Text c="dimmed">{translate(EMPTY[filter])}</Text>
          ) : (
            shown.map((row) => <Row key={row.patient_id} row={row} />)
          )}
        </>
      )}
    </Stack>
  );
}
