import { Alert, Badge, Card, Group, SimpleGrid, Stack, Text, Title, UnstyledButton } from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { useQuery } from '@tanstack/react-query';
import { useNavigate } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { RISK_LOOK } from '../../core/ui/currentRisk';
import { RiskChip } from '../../core/ui/RiskChip';
import { fetchBoard, riskKeys } from './api';
import { boardCounts, signalLine } from './board.logic';
import { LoadError, Loading, RiskNotice } from './shared';
import { translateServiceText } from '../../core/i18n/serviceText';
import './serviceSentences';

// A reason's grade in the same words and colours as the current risk; "Watch" is a duty, not a level.
const SEVERITY_COLOR: Record<string, string> = { high: RISK_LOOK.high.color, medium: RISK_LOOK.moderate.color, watch: 'yellow' };
const SEVERITY_LABEL: Record<string, string> = { high: RISK_LOOK.high.label, medium: RISK_LOOK.moderate.label, watch: phrase('Watch') };

function Stat({ label, value, color }: { label: string; value: number; color?: string }) {
  return (
    <Card withBorder>
      <Text size="sm" c="dimmed">
        {label}
      </Text>
      <Text fz={28} fw={700} c={color}>
        {value}
      </Text>
    </Card>
  );
}

/** The caseload's open risk signals, gravest first; each opens the client's chart. */
export default function AcuityBoard() {
  const query = useQuery({ queryKey: riskKeys.board, queryFn: ({ signal }) => fetchBoard(signal) });
  const navigate = useNavigate();
  const phone = useMediaQuery('(max-width: 48em)');
  return (
    <Stack gap="lg" p="md" data-testid="acuity-board">
      <Title order={1} fz={26}>
        {translate('High-acuity board')}
      </Title>
      {query.isPending ? (
        <Loading />
      ) : query.isError ? (
        <LoadError error={query.error} />
      ) : (
        <>
          <SimpleGrid cols={{ base: 1, sm: 3 }}>
            <Stat label={translate('Needs follow-up')} value={boardCounts(query.data).total} />
            <Stat label={translate('High acuity')} value={boardCounts(query.data).high} color="red" />
            <Stat label={translate('Watchlist')} value={boardCounts(query.data).watch} color="orange" />
          </SimpleGrid>
          {query.data.items.length === 0 ? (
            <Alert color="teal" variant="light">
              {translate('No high-acuity follow-ups are open right now.')}
            </Alert>
          ) : (
            <Stack gap="sm">
              {query.data.items.map((item) => (
                <UnstyledButton
                  key={item.patient_id}
                  onClick={() => navigate(phone ? `/patients/${item.patient_id}?tab=safety` : `/patients/${item.patient_id}`)}
                  data-testid="acuity-item"
                >
                  <Card withBorder>
                    <Group justify="space-between" align="flex-start">
                      <Stack gap={4}>
                        <Text fw={700}>
                          <ServiceText>{item.client}</ServiceText>
                        </Text>
                        <Text size="sm" c="dimmed">
                          {signalLine(
                            item.reason_count,
                            item.last_signal_at ? formatInstant(item.last_signal_at, { dateStyle: 'medium' }) : null,
                          )}
                        </Text>
                      </Stack>
                      {item.current_risk !== undefined ? (
                        <RiskChip risk={item.current_risk} />
                      ) : (
                        <Badge color={SEVERITY_COLOR[item.highest] ?? 'gray'} variant="filled">
                          {translate(SEVERITY_LABEL[item.highest] ?? 'Not assessed')}
                        </Badge>
                      )}
                    </Group>
                    <Stack gap={2} mt="xs">
                      {item.reasons.map((reason, index) => (
                        <Group key={`${reason.reason}-${index}`} gap="xs" wrap="nowrap" align="flex-start">
                          <Badge size="xs" variant="light" color={SEVERITY_COLOR[reason.severity] ?? 'gray'} style={{ flex: 'none' }}>
                            {translate(SEVERITY_LABEL[reason.severity] ?? 'Not assessed')}
                          </Badge>
                          <Text size="sm">
                            <ServiceText>{translateServiceText(reason.reason)}</ServiceText>
                            {reason.detail ? ' — ' : ''}
                            <ServiceText>{translateServiceText(reason.detail)}</ServiceText>
                            {reason.at ? ` · ${formatInstant(reason.at, { dateStyle: 'medium' })}` : ''}
                          </Text>
                        </Group>
                      ))}
                    </Stack>
                  </Card>
                </UnstyledButton>
              ))}
            </Stack>
          )}
        </>
      )}
      <RiskNotice />
    </Stack>
  );
}
