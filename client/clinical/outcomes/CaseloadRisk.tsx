import { Alert, Badge, Loader, Table, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { fetchCaseload, outcomeKeys } from './api';
import { caseloadAlert } from './outcomes.logic';
import { RiskChip } from '../risk';

const ALERT_COLOR = { CRITICAL: 'red', Overdue: 'orange', 'Never assessed': 'gray', OK: 'teal' } as const;

/** Each client's current risk beside their latest scores; unknown reads "Not assessed", never "OK". */
export function CaseloadRisk() {
  const navigate = useNavigate();
  const caseload = useQuery({ queryKey: outcomeKeys.caseload, queryFn: fetchCaseload });
  if (caseload.isPending) return <Loader />;
  if (caseload.isError) return <Alert color="red">{caseload.error.message}</Alert>;
  if (caseload.data.length === 0) return <Text c="dimmed">{translate('No caseload data yet')}</Text>;
  return (
    <Table highlightOnHover>
      <Table.Thead>
        <Table.Tr>
          <Table.Th>{translate('Client')}</Table.Th>
          <Table.Th>{translate('Risk')}</Table.Th>
          <Table.Th>PHQ-9</Table.Th>
          <Table.Th>GAD-7</Table.Th>
          <Table.Th>{translate('Last Assessed')}</Table.Th>
          <Table.Th>{translate('Alert')}</Table.Th>
        </Table.Tr>
      </Table.Thead>
      <Table.Tbody>
        {caseload.data.map((row) => {
          const alert = caseloadAlert(row);
          return (
            <Table.Tr
              key={row.patient_id}
              style={{ cursor: 'pointer' }}
              onClick={() => navigate(`/patients/${row.patient_id}`)}
              data-testid="caseload-row"
            >
              <Table.Td>
                {row.has_critical_alert && '🚨 '}
                {row.client_label ?? translate('Client')}{' '}
                {row.never_assessed && (
                  <Badge size="xs" variant="light" color="gray">
                    {translate('Never assessed')}
                  </Badge>
                )}
              </Table.Td>
              <Table.Td>
                <RiskChip risk={row.current_risk} size="sm" />
              </Table.Td>
              <Table.Td>
                {row.phq9_latest === null ? (
                  '—'
                ) : (
                  <Badge color={row.phq9_color ?? 'gray'} autoContrast>{`${row.phq9_latest} · ${row.phq9_severity ?? ''}`}</Badge>
                )}
              </Table.Td>
              <Table.Td>
                {row.gad7_latest === null ? (
                  '—'
                ) : (
                  <Badge color={row.gad7_color ?? 'gray'} autoContrast>{`${row.gad7_latest} · ${row.gad7_severity ?? ''}`}</Badge>
                )}
              </Table.Td>
              <Table.Td fw={(row.days_since_assessment ?? 0) > 30 ? 700 : undefined}>
                {row.days_since_assessment === null ? '—' : translate('{n}d ago', { n: row.days_since_assessment })}
              </Table.Td>
              <Table.Td>
                <Badge color={ALERT_COLOR[alert]} variant="light">
                  {translate(alert)}
                </Badge>
              </Table.Td>
            </Table.Tr>
          );
        })}
      </Table.Tbody>
    </Table>
  );
}

/** "Outcome Tracking": the caseload's measures, alerts and each client's progress. */
