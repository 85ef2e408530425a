import { Anchor, Badge, Button, Card, Group, Progress, Skeleton, Stack, Text, Title, UnstyledButton } from '@mantine/core';
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { ServiceText } from '../ui/ServiceText';
import { phrase, translate } from '../i18n';
import { formatInstant } from '../lib/dates';
import { openExternal } from '../lib/links';
import type { HomeAppointment } from './api';
import { joinableUrl, readinessView, type ReadinessRecord, type ReadinessVariant } from './home.logic';
import { translateServiceText } from '../i18n/serviceText';

export function SectionCard({ title, id, action, children }: { title: string; id?: string; action?: ReactNode; children: ReactNode }) {
  return (
    <Card withBorder radius="lg" padding="lg" id={id} component="section" aria-label={title}>
      <Group justify="space-between" mb="sm" wrap="nowrap">
        <Title order={2} fz={17}>
          {title}
        </Title>
        {action}
      </Group>
      {children}
    </Card>
  );
}

/**
 * A figure on a home: an unknown one says so instead of showing a reassuring zero. A figure with
 * an `action` (a link of its own below it) is not a link itself, so the two never nest.
 */
export function Metric({
  label,
  value,
  hint,
  color,
  to,
  action,
}: {
  label: string;
  value: number | string | null;
  hint?: string;
  color?: string;
  to?: string;
  action?: ReactNode;
}) {
  const body = (
    <Card withBorder radius="lg" padding="md" h="100%" {...(action ? { component: 'section' as const, 'aria-label': label } : {})}>
      <Text size="xs" tt="uppercase" fw={700} c="dimmed">
        {label}
      </Text>
      {value === null ? (
        <Text fz={20} fw={600} c="dimmed" mt={4}>
          {translate('Unknown')}
        </Text>
      ) : (
        <Text fz={28} fw={700} c={color} mt={2} lh={1.2}>
          {value}
        </Text>
      )}
      {hint && (
        <Text size="xs" c="dimmed">
          {hint}
        </Text>
      )}
      {action}
    </Card>
  );
  if (!to || action) return body;
  return (
    <UnstyledButton component={Link} to={to} aria-label={label} style={{ display: 'block', height: '100%' }}>
      {body}
    </UnstyledButton>
  );
}

export function CardSkeleton({ lines = 3 }: { lines?: number }) {
  return (
    <Stack gap="xs" aria-busy="true" aria-label={translate('Loading')}>
      {Array.from({ length: lines }, (_, i) => (
        <Skeleton key={i} height={14} width={`${90 - i * 15}%`} radius="sm" />
      ))}
    </Stack>
  );
}

/** A part of a page that could not load, in one sentence; the rest of the page still works. */
export function PartFailed({ message }: { message: string }) {
  return (
    <Text size="sm" c="red.4" role="status">
      {message}
    </Text>
  );
}

export function localTime(value: unknown): string {
  return formatInstant(value, { hour: 'numeric', minute: '2-digit' });
}

export function localDateTime(value: unknown): string {
  return formatInstant(value, { weekday: 'short', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
}

const TYPE_LABELS: Record<string, string> = {
  individual: phrase('Individual'),
  couple: phrase('Couple'),
  family: phrase('Family'),
  group: phrase('Group'),
  intake: phrase('Intake'),
  phone: phrase('Phone'),
};
const MODALITY_LABELS: Record<string, string> = {
  telehealth: phrase('Telehealth'),
  in_person: phrase('In person'),
  phone: phrase('Phone call'),
};

export function appointmentKind(a: HomeAppointment): string {
  const type = a.appointment_type ? translate(TYPE_LABELS[a.appointment_type] ?? a.appointment_type) : '';
  const modality = a.session_modality ? translate(MODALITY_LABELS[a.session_modality] ?? a.session_modality) : '';
  // A phone session says so once.
  if (a.appointment_type === 'phone' && a.session_modality === 'phone') return modality;
  return [type, modality].filter(Boolean).join(' · ');
}

/** One session on a home: opens the chart (or the schedule), with "Join" for an https video link. */
export function AppointmentRow({ appointment, to, name }: { appointment: HomeAppointment; to: string; name: string }) {
  const join = joinableUrl(appointment.meet_url);
  return (
    <Group justify="space-between" wrap="nowrap" gap="sm" py={6}>
      <UnstyledButton component={Link} to={to} style={{ minWidth: 0, flex: 1 }}>
        <Text fw={600} truncate>
          <ServiceText>{name}</ServiceText>
        </Text>
        <Text size="sm" c="dimmed" truncate>
          {[appointmentKind(appointment), localTime(appointment.scheduled_start ?? appointment.start_time)].filter(Boolean).join(' · ')}
        </Text>
      </UnstyledButton>
      {join && (
        <Button size="xs" variant="light" onClick={() => void openExternal(join)}>
          {translate('Join')}
        </Button>
      )}
    </Group>
  );
}

/** The readiness card; hidden while loading or without a score. */
export function ReadinessCard({
  record,
  variant,
  mobile = false,
  checklist,
}: {
  record: ReadinessRecord | null | undefined;
  variant: ReadinessVariant;
  mobile?: boolean;
  checklist: string;
}) {
  const view = readinessView(record, variant, mobile);
  if (!view) return null;
  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={view.label}>
      <Group justify="space-between" mb={4}>
        <Badge variant="light" color={view.color}>
          {view.label}
        </Badge>
        {!view.complete && (
          <Anchor component={Link} to={checklist} size="sm">
            {translate('View checklist')}
          </Anchor>
        )}
      </Group>
      <Text fw={700} fz={18}>
        {view.headline}
      </Text>
      {view.complete ? (
        <Text c="dimmed" size="sm" mt={4}>
          {translate('All set! Your practice is ready.')}
        </Text>
      ) : (
        <Stack gap={6} mt="xs">
          <Text size="sm" c="dimmed">
            {view.remaining}
          </Text>
          <Progress value={view.score} color={view.color} size="md" radius="xl" aria-label={view.headline} />
          <Text size="xs" c="dimmed">
            {view.steps}
          </Text>
          {view.items.map((item) => (
            <Group key={item.key} justify="space-between" wrap="nowrap">
              <Text size="sm">
                <ServiceText>{translateServiceText(item.label)}</ServiceText>
              </Text>
              <Anchor component={Link} to={item.link} size="sm" fw={600}>
                {translate('Fix →')}
              </Anchor>
            </Group>
          ))}
        </Stack>
      )}
    </Card>
  );
}

export function HomeHeader({ date, greeting, line, actions }: { date: string; greeting: ReactNode; line: string; actions?: ReactNode }) {
  return (
    <Group justify="space-between" align="flex-end" wrap="wrap" gap="md">
      <Stack gap={2}>
        <Text size="sm" c="dimmed" tt="uppercase" fw={600}>
          {date}
        </Text>
        <Title order={1} fz={28}>
          {greeting}
        </Title>
        <Text c="dimmed">{line}</Text>
      </Stack>
      {actions && (
        <Group gap="xs" wrap="wrap">
          {actions}
        </Group>
      )}
    </Group>
  );
}
