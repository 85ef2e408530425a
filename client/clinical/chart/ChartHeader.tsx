import { Avatar, Badge, Group, Paper, Stack, Text, Title, Tooltip } from '@mantine/core';
import { translate } from '../../core/i18n';
import { isolate, plainDirection } from '../../core/lib/bidi';
import { displayName, initials } from '../../core/lib/displayName';
import { ServiceText } from '../../core/ui/ServiceText';
import { RISK_LOOK, RiskChip } from '../risk';
import { measureLabel, trendMark } from '../patients';
import type { PatientRecord } from '../patients';
import { headerSubLine, nextSessionLabel, primaryDiagnosis, riskChip } from './chart.logic';
import type { CaseIntelligence, ChartHeaderData } from './types';

/** A score's own severity colour from the service; without one, neutral grey, never a calm blue. */
function severityColor(color: unknown): string {
  return typeof color === 'string' && /^#[0-9a-f]{6}$/i.test(color) ? color : 'gray';
}

const TONE_COLOR: Record<string, string> = { danger: 'red', warning: 'orange', info: 'blue', success: 'teal' };

function Chip({ label, value, color = 'gray' }: { label: string; value: string; color?: string }) {
  return (
    <Badge variant="light" color={color} size="lg" radius="sm" tt="none" fw={500}>
      <Text span size="xs" c="dimmed" mr={6}>
        {label}
      </Text>
      <ServiceText>{value}</ServiceText>
    </Badge>
  );
}

export function ChartHeader({
  record,
  header,
  intelligence,
}: {
  record: PatientRecord;
  header: ChartHeaderData | null | undefined;
  intelligence: CaseIntelligence | null | undefined;
}) {
  const name = displayName(record, translate('Unnamed client'));
  const risk = riskChip(header, intelligence);
  const current = header?.current_risk ?? intelligence?.status?.current_risk;
  const measure = header?.latest_measure;
  const measureText =
    measure && (measure.name || measure.score !== undefined)
      ? `${measure.name ? measureLabel(String(measure.name)) : ''} ${measure.score ?? ''}`.replace(/\s+/g, ' ').trim()
      : null;
  const arrow = trendMark(measure?.trend);
  const dx = primaryDiagnosis(record.diagnoses) || (header?.primary_dx ?? '');
  const subLine = headerSubLine(record, header?.record_mode);
  const missing = (header?.missing ?? []).filter((m) => typeof m === 'string' && m.trim());

  return (
    <Paper withBorder radius="md" p="lg" bg="var(--nuvo-surface)">
      <Stack gap="md">
        <Group gap="md" wrap="nowrap" align="center">
          <Avatar size={56} radius="xl" color="nuvo" variant="filled">
            {initials(plainDirection(name))}
          </Avatar>
          <div style={{ minWidth: 0 }}>
            <Title order={1} size="h2" lineClamp={1}>
              <ServiceText>{name}</ServiceText>
            </Title>
            <Text size="sm" c="dimmed">
              {[isolate(record.client_id), subLine].filter(Boolean).join(' · ')}
            </Text>
          </div>
        </Group>
        <Group gap="xs" data-testid="chart-chips">
          {current !== undefined ? (
            <RiskChip risk={current} withLabel size="lg" />
          ) : (
            <Chip label={translate('Risk')} value={risk.label} color={risk.level ? RISK_LOOK[risk.level].color : 'gray'} />
          )}
          {measureText && (
            <Group gap={4} wrap="nowrap" data-testid="latest-measure">
              <Chip label={translate('Latest')} value={measureText} color={severityColor(measure?.color)} />
              {arrow && (
                <Text span size="sm" c="dimmed" aria-label={translate(measure?.trend === 'up' ? 'Score went up' : 'Score went down')}>
                  {arrow}
                </Text>
              )}
            </Group>
          )}
          {dx && (
            <Tooltip label={<ServiceText>{dx}</ServiceText>} multiline maw={360}>
              <Badge variant="light" color="grape" size="lg" radius="sm" tt="none" fw={500} maw={360}>
                <Text span size="xs" c="dimmed" mr={6}>
                  {translate('Dx')}
                </Text>
                <ServiceText>{dx}</ServiceText>
              </Badge>
            </Tooltip>
          )}
          {(header?.open_alerts ?? 0) > 0 && <Chip label={translate('Alerts')} value={String(header?.open_alerts)} color="red" />}
          {(header?.unsigned_notes ?? 0) > 0 && (
            <Chip label={translate('Unsigned')} value={String(header?.unsigned_notes)} color="orange" />
          )}
          {header && <Chip label={translate('Portal')} value={translate(header.portal_linked ? 'Linked' : 'Not linked')} />}
          {/* Without the header's answer the next session is unknown, not "None scheduled". */}
          {header && <Chip label={translate('Next session')} value={nextSessionLabel(header.next_appointment?.when)} />}
          {(header?.flags ?? []).map((flag) => (
            <Tooltip key={flag.id} label={<ServiceText>{flag.note ?? flag.label}</ServiceText>} disabled={!flag.note}>
              <Badge variant="outline" color={TONE_COLOR[flag.tone ?? ''] ?? 'gray'} size="lg" radius="sm" tt="none" fw={500}>
                <ServiceText>{flag.label}</ServiceText>
              </Badge>
            </Tooltip>
          ))}
        </Group>
        {missing.length > 0 && (
          <Group gap="xs">
            <Text size="xs" fw={700} c="orange.4" tt="uppercase">
              {translate('Needs attention')}
            </Text>
            {missing.map((item) => (
              <Badge key={item} variant="dot" color="orange" tt="none" fw={500}>
                <ServiceText>{item}</ServiceText>
              </Badge>
            ))}
          </Group>
        )}
      </Stack>
    </Paper>
  );
}
