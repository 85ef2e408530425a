import { Badge, Box, Button, Card, Chip, Group, Loader, Stack, Text, ThemeIcon, Title } from '@mantine/core';
import {
  IconAlertTriangle,
  IconCalendarEvent,
  IconClipboardCheck,
  IconFileText,
  IconMail,
  IconNotes,
  IconShieldHeart,
  IconSignature,
  IconTargetArrow,
  IconUserCircle,
} from '@tabler/icons-react';
import { useInfiniteQuery } from '@tanstack/react-query';
import { type ComponentType, useState } from 'react';
import { currentLocale, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import type { ChartPanelProps } from '../chart';
import { chartLogKeys, fetchTimeline } from './api';
import { dayHeading, groupByDay, sourceLabel } from './chartlog.logic';
import type { Severity, TimelineEvent } from './types';

const ICONS: Record<string, ComponentType<{ size?: number }>> = {
  session: IconCalendarEvent,
  note: IconSignature,
  assessment: IconClipboardCheck,
  document: IconFileText,
  treatment_plan: IconTargetArrow,
  safety_plan: IconShieldHeart,
  risk_level: IconAlertTriangle,
  letter: IconMail,
  portal: IconUserCircle,
};

const SEVERITY_COLOR: Record<Severity, string> = { error: 'red', warn: 'orange', success: 'teal', info: 'gray' };

function EventRow({ event }: { event: TimelineEvent }) {
  const Icon = ICONS[event.source] ?? IconNotes;
  return (
    <Group gap="sm" align="flex-start" wrap="nowrap" data-testid="timeline-event">
      <ThemeIcon
        variant="light"
        radius="xl"
        size="md"
        color={SEVERITY_COLOR[event.severity] === 'gray' ? undefined : SEVERITY_COLOR[event.severity]}
      >
        <Icon size={16} />
      </ThemeIcon>
      <Stack gap={0} style={{ flex: 1, minWidth: 0 }}>
        <Group gap={6} wrap="wrap">
          <Text size="sm" fw={600}>
            <ServiceText>{event.title}</ServiceText>
          </Text>
          <Text size="xs" c="dimmed">
            {sourceLabel(event.source)}
          </Text>
          {event.actor === 'nuvo' && (
            <Badge size="xs" variant="light" color="violet">
              Nuvo
            </Badge>
          )}
          {event.actor === 'client' && (
            <Badge size="xs" variant="light" color="gray">
              {translate('Client')}
            </Badge>
          )}
        </Group>
        {event.detail && (
          <Text size="xs" c="dimmed" lineClamp={2}>
            <ServiceText>{event.detail}</ServiceText>
          </Text>
        )}
      </Stack>
      <Group gap={6} wrap="nowrap">
        <Box w={8} h={8} style={{ borderRadius: '50%' }} bg={`${SEVERITY_COLOR[event.severity]}.6`} aria-label={event.severity} />
        <Text size="xs" c="dimmed" miw={56} ta="right">
          {event.all_day ? translate('All day') : formatInstant(event.createdAt, { timeStyle: 'short' })}
        </Text>
      </Group>
    </Group>
  );
}

/** Every dated thing of the chart in one list, newest first, a page at a time. */
export default function TimelineTab({ patient }: ChartPanelProps) {
  const [hidden, setHidden] = useState<Set<string>>(new Set());
  const timeline = useInfiniteQuery({
    queryKey: chartLogKeys.timeline(patient.id),
    queryFn: ({ pageParam, signal }) => fetchTimeline(patient.id, pageParam, signal),
    initialPageParam: 0,
    getNextPageParam: (last) => last.next_offset ?? undefined,
  });
  if (timeline.isPending)
    return (
      <Group gap="xs">
        <Loader size="sm" />
        <Text size="sm" c="dimmed">
          {translate('Loading…')}
        </Text>
      </Group>
    );
  if (timeline.isError) return <LoadFailed message={timeline.error.message} onRetry={() => void timeline.refetch()} />;
  const pages = timeline.data.pages;
  const events = pages.flatMap((page) => page.events);
  const { today, yesterday, total } = pages[0] ?? { today: '', yesterday: '', total: 0 };
  const sources = [...new Set(events.map((e) => e.source))];
  const groups = groupByDay(events, hidden);
  const locale = currentLocale();
  return (
    <Stack gap="md" data-testid="timeline-tab">
      <Group justify="space-between" wrap="wrap">
        <Title order={3} size="h4">
          {translate('Timeline')}
        </Title>
        <Text size="sm" c="dimmed">
          {translate('{shown} of {total} events', { shown: events.length, total })}
        </Text>
      </Group>
      {sources.length > 1 && (
        <Group gap={6}>
          {sources.map((source) => (
            <Chip
              key={source}
              size="xs"
              checked={!hidden.has(source)}
              onChange={(on) => {
                const next = new Set(hidden);
                if (on) next.delete(source);
                else next.add(source);
                setHidden(next);
              }}
            >
              {sourceLabel(source)}
            </Chip>
          ))}
        </Group>
      )}
      {events.length === 0 && (
        <Text size="sm" c="dimmed">
          {translate('Nothing on this chart yet. Sessions, measures, plans and letters appear here as they happen.')}
        </Text>
      )}
      {groups.map((group) => (
        <Card key={group.day} withBorder radius="md" padding="md">
          <Text size="xs" fw={700} tt="uppercase" c="dimmed" mb="xs">
            {dayHeading(group.day, today, yesterday, locale)}
          </Text>
          <Stack gap="sm">
            {group.events.map((event) => (
              <EventRow key={event.id} event={event} />
            ))}
          </Stack>
        </Card>
      ))}
      {timeline.hasNextPage && (
        <Button variant="default" loading={timeline.isFetchingNextPage} onClick={() => void timeline.fetchNextPage()}>
          {translate('Show older events')}
        </Button>
      )}
    </Stack>
  );
}
