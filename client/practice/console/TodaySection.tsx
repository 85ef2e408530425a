import { Alert, Anchor, Badge, Card, Group, SimpleGrid, Stack, Table, Text, UnstyledButton } from '@mantine/core';
import { IconAlertTriangle, IconArrowRight } from '@tabler/icons-react';
import { useQuery, type UseQueryResult } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { CardSkeleton, Metric, SectionCard } from '../../core/home/HomeParts';
import { phrase, translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { failureText } from '../../core/api';
import { personName } from '../../core/home/dayWrap.logic';
import {
  consoleKeys,
  fetchActions,
  fetchBrief,
  fetchCosigns,
  fetchDashboard,
  fetchIntakes,
  fetchNewInquiryCount,
  type IntakeItem,
  type OperationDraft,
  type UtilizationRow,
} from './api';
import { clientsCell, consolePath, openIntakes, STATUS_LABELS, TODAY_DRAFTS, TODAY_INTAKES, utilizationStatus } from './console.logic';

/** A figure of a tile: unknown while its call failed, never a reassuring zero. */
function figure<T>(query: UseQueryResult<T>, pick: (data: T) => unknown): number | null {
  if (!query.isSuccess) return null;
  const value = pick(query.data);
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** A tile that shows a skeleton while its call is out, then the figure (or "Unknown"). */
function Tile({
  query,
  label,
  value,
  to,
  link,
}: {
  query: UseQueryResult;
  label: string;
  value: number | null;
  to?: string;
  link?: { to: string; label: string };
}) {
  if (query.isPending) {
    return (
      <Card withBorder radius="lg" padding="md" h="100%">
        <CardSkeleton lines={2} />
      </Card>
    );
  }
  return (
    <Metric
      label={label}
      value={value}
      to={to}
      action={
        link && (
          <Anchor component={Link} to={link.to} size="sm" fw={600} mt="auto" pt={4}>
            {link.label}
          </Anchor>
        )
      }
    />
  );
}

function StatusBadge({ row }: { row: UtilizationRow }) {
  const status = STATUS_LABELS[utilizationStatus(row)];
  return (
    <Badge variant="light" color={status.color} style={{ flexShrink: 0 }}>
      {translate(status.label)}
    </Badge>
  );
}

const unknownOr = (value: string | number | null | undefined) =>
  value === null || value === undefined ? translate('Unknown') : String(value);

function UtilizationTable({ rows, mobile }: { rows: UtilizationRow[]; mobile: boolean }) {
  if (rows.length === 0) {
    return <Text c="dimmed">{translate('No clinicians in the practice yet. Invite one from Team to see caseloads here.')}</Text>;
  }
  if (mobile) {
    return (
      <Stack gap="xs" aria-label={translate('Clinician utilization')}>
        {rows.map((row, index) => (
          <Group key={index} justify="space-between" wrap="nowrap" py={4} align="flex-start">
            <Stack gap={0} style={{ minWidth: 0, flex: 1 }}>
              <Text fw={600} truncate>
                <ServiceText>{personName(row, '')}</ServiceText>
              </Text>
              <Text size="sm" c="dimmed">
                {translate('{clients} clients · {sessions} sessions in 7 days', {
                  clients: unknownOr(clientsCell(row)),
                  sessions: unknownOr(row.sessions_this_week),
                })}
              </Text>
            </Stack>
            <StatusBadge row={row} />
          </Group>
        ))}
      </Stack>
    );
  }
  return (
    <Table.ScrollContainer minWidth={520}>
      <Table verticalSpacing="xs" aria-label={translate('Clinician utilization')}>
        <Table.Thead>
          <Table.Tr>
            <Table.Th>{translate('Clinician')}</Table.Th>
            <Table.Th>{translate('Clients')}</Table.Th>
            <Table.Th>{translate('Sessions (7 days)')}</Table.Th>
            <Table.Th>{translate('Status')}</Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {rows.map((row, index) => (
            <Table.Tr key={index}>
              <Table.Td>
                <ServiceText>{personName(row, '')}</ServiceText>
              </Table.Td>
              <Table.Td>{unknownOr(clientsCell(row))}</Table.Td>
              <Table.Td>{unknownOr(row.sessions_this_week)}</Table.Td>
              <Table.Td>
                <StatusBadge row={row} />
              </Table.Td>
            </Table.Tr>
          ))}
        </Table.Tbody>
      </Table>
    </Table.ScrollContainer>
  );
}

function CapacityCard({ dashboard, mobile }: { dashboard: UseQueryResult<Awaited<ReturnType<typeof fetchDashboard>>>; mobile: boolean }) {
  const title = translate('Capacity');
  if (dashboard.isPending) {
    return (
      <SectionCard title={title}>
        <CardSkeleton lines={5} />
      </SectionCard>
    );
  }
  if (dashboard.isError) {
    return (
      <SectionCard title={title}>
        <LoadFailed
          message={failureText(dashboard.error, phrase("Could not load today's practice figures."))}
          onRetry={() => void dashboard.refetch()}
        />
      </SectionCard>
    );
  }
  const capacity = dashboard.data?.capacity ?? {};
  const rows = Array.isArray(dashboard.data?.clinician_utilization) ? dashboard.data.clinician_utilization : [];
  const counts: [string, unknown][] = [
    ['Accepting new clients', capacity.clinicians_with_capacity],
    ['At capacity', capacity.clinicians_at_capacity],
    ['Unplaced inquiries', capacity.open_intakes],
    ['Waitlisted', capacity.waitlisted],
  ];
  return (
    <SectionCard title={title}>
      <Stack gap="md">
        {capacity.turning_work_away === true && (
          <Alert
            color="red"
            variant="light"
            icon={<IconAlertTriangle size={18} />}
            title={translate('You are turning work away.')}
            role="alert"
          >
            {translate(
              'No clinician is accepting new clients, and people are waiting. Reopen capacity, waitlist them, or add a clinician.',
            )}
          </Alert>
        )}
        <SimpleGrid cols={{ base: 2, sm: 4 }} spacing="sm">
          {counts.map(([label, value]) => (
            <Stack key={label} gap={0}>
              <Text size="xs" c="dimmed" tt="uppercase" fw={700}>
                {translate(label)}
              </Text>
              <Text fz={22} fw={700} c={typeof value === 'number' ? undefined : 'dimmed'}>
                {typeof value === 'number' ? value : translate('Unknown')}
              </Text>
            </Stack>
          ))}
        </SimpleGrid>
        <UtilizationTable rows={rows} mobile={mobile} />
      </Stack>
    </SectionCard>
  );
}

function BriefCard() {
  const brief = useQuery({ queryKey: consoleKeys.brief, queryFn: fetchBrief, retry: false });
  const title = translate("Today's brief");
  const text = brief.data?.text?.trim();
  return (
    <SectionCard title={title}>
      {brief.isPending ? (
        <CardSkeleton lines={3} />
      ) : brief.isError ? (
        <LoadFailed message={failureText(brief.error, phrase('Could not load the brief.'))} onRetry={() => void brief.refetch()} />
      ) : text ? (
        <Stack gap={6}>
          <Text style={{ whiteSpace: 'pre-line' }}>
            <ServiceText>{text}</ServiceText>
          </Text>
          {brief.data?.source && (
            <Text size="xs" c="dimmed">
              {translate('Source:')} <ServiceText>{brief.data.source}</ServiceText>
            </Text>
          )}
        </Stack>
      ) : (
        <Text c="dimmed">{translate('No brief for today yet. It appears once the practice has activity.')}</Text>
      )}
    </SectionCard>
  );
}

function ListLink({ to, children }: { to: string; children: ReactNode }) {
  return (
    <Anchor component={Link} to={to} size="sm" fw={600}>
      <Group gap={4} wrap="nowrap">
        {children}
        <IconArrowRight size={14} aria-hidden />
      </Group>
    </Anchor>
  );
}

function DraftsCard({ query, mobile }: { query: UseQueryResult<OperationDraft[]>; mobile: boolean }) {
  const drafts = (query.data ?? []).slice(0, TODAY_DRAFTS);
  const to = consolePath('operations', mobile);
  return (
    <SectionCard title={translate('Nuvo prepared for you')} action={<ListLink to={to}>{translate('Operations')}</ListLink>}>
      {query.isPending ? (
        <CardSkeleton lines={4} />
      ) : query.isError ? (
        <LoadFailed message={failureText(query.error, phrase('Could not load operation drafts.'))} onRetry={() => void query.refetch()} />
      ) : drafts.length === 0 ? (
        <Text c="dimmed">{translate('No drafts waiting. Use Draft operations in Operations when you want Nuvo to prepare some.')}</Text>
      ) : (
        <Stack gap="xs">
          {drafts.map((draft) => (
            <UnstyledButton key={draft.id} component={Link} to={to} py={4}>
              <Group gap="xs" wrap="nowrap" align="flex-start">
                {draft.category && (
                  <Badge variant="light" size="sm" style={{ flexShrink: 0 }}>
                    <ServiceText>{draft.category}</ServiceText>
                  </Badge>
                )}
                <Stack gap={0} style={{ minWidth: 0 }}>
                  <Text fw={600} size="sm">
                    <ServiceText>{draft.title || translate('Operation draft')}</ServiceText>
                  </Text>
                  {draft.summary && (
                    <Text size="sm" c="dimmed" lineClamp={2}>
                      <ServiceText>{draft.summary}</ServiceText>
                    </Text>
                  )}
                </Stack>
              </Group>
            </UnstyledButton>
          ))}
          <Text size="xs" c="dimmed">
            {translate('Drafts only. Nothing is sent or paid until you approve it.')}
          </Text>
        </Stack>
      )}
    </SectionCard>
  );
}

function IntakesCard({ query, mobile }: { query: UseQueryResult<IntakeItem[]>; mobile: boolean }) {
  const items = openIntakes(query.data ?? []).slice(0, TODAY_INTAKES);
  const to = consolePath('intake', mobile);
  return (
    <SectionCard title={translate('Needs you')} action={<ListLink to={to}>{translate('Intake')}</ListLink>}>
      {query.isPending ? (
        <CardSkeleton lines={4} />
      ) : query.isError ? (
        <LoadFailed message={failureText(query.error, phrase('Could not load the intake queue.'))} onRetry={() => void query.refetch()} />
      ) : items.length === 0 ? (
        <Text c="dimmed">{translate('No intakes waiting. New prospects appear here until a clinician is assigned.')}</Text>
      ) : (
        <Stack gap="xs">
          {items.map((item) => (
            <UnstyledButton key={item.id} component={Link} to={to} py={4}>
              <Text fw={600} size="sm">
                <ServiceText>{item.prospect_name || translate('Prospect')}</ServiceText>
              </Text>
              <Text size="sm" c="dimmed" lineClamp={2}>
                <ServiceText>{[item.presenting_concern, item.insurance].filter(Boolean).join(' · ')}</ServiceText>
              </Text>
            </UnstyledButton>
          ))}
        </Stack>
      )}
    </SectionCard>
  );
}

/** The console's home: the day's figures, capacity, and in a group practice what is waiting for an admin. */
export function TodaySection({ group, mobile }: { group: boolean; mobile: boolean }) {
  const dashboard = useQuery({ queryKey: consoleKeys.dashboard, queryFn: fetchDashboard, retry: false });
  const inquiries = useQuery({ queryKey: consoleKeys.inquiries, queryFn: fetchNewInquiryCount, retry: false });
  const actions = useQuery({ queryKey: consoleKeys.actions, queryFn: fetchActions, retry: false, enabled: group });
  const intakes = useQuery({ queryKey: consoleKeys.intakes, queryFn: fetchIntakes, retry: false, enabled: group });
  const cosigns = useQuery({ queryKey: consoleKeys.cosigns, queryFn: fetchCosigns, retry: false, enabled: group });
  const frontDesk = consolePath('front-desk', mobile);

  return (
    <Stack gap={mobile ? 'md' : 'lg'}>
      <SimpleGrid cols={{ base: 2, sm: 3, lg: group ? 5 : 3 }} spacing={mobile ? 'sm' : 'md'}>
        <Tile
          query={dashboard}
          label={translate('Active members')}
          value={figure(dashboard, (d) => d?.total_members)}
          to={group ? consolePath('team', mobile) : undefined}
        />
        <Tile
          query={dashboard}
          label={translate('Clients')}
          value={figure(dashboard, (d) => d?.total_patients)}
          to={consolePath('clients', mobile)}
        />
        <Tile
          query={inquiries}
          label={translate('New booking requests')}
          value={figure(inquiries, (n) => n)}
          link={{ to: frontDesk, label: translate('Open Front Desk ->') }}
        />
        {group && (
          <Tile
            query={intakes}
            label={translate('Intake queue')}
            value={figure(intakes, (items) => openIntakes(items).length)}
            to={consolePath('intake', mobile)}
          />
        )}
        {group && (
          <Tile
            query={cosigns}
            label={translate('Pending co-signs')}
            value={figure(cosigns, (items) => items.length)}
            to={consolePath('supervision', mobile)}
          />
        )}
      </SimpleGrid>
      {inquiries.isError && (
        <LoadFailed
          message={failureText(inquiries.error, phrase('Could not load booking requests.'))}
          onRetry={() => void inquiries.refetch()}
        />
      )}
      <CapacityCard dashboard={dashboard} mobile={mobile} />
      {group ? (
        <>
          <BriefCard />
          <SimpleGrid cols={{ base: 1, md: mobile ? 1 : 2 }} spacing={mobile ? 'md' : 'lg'}>
            <DraftsCard query={actions} mobile={mobile} />
            <IntakesCard query={intakes} mobile={mobile} />
          </SimpleGrid>
        </>
      ) : (
        <Text size="sm" c="dimmed" ta="center">
          {translate('Group tools are hidden for this solo practice')}
        </Text>
      )}
    </Stack>
  );
}
