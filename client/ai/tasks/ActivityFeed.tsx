import { Alert, Badge, Button, Card, Group, Loader, Stack, Text } from '@mantine/core';
import { useInfiniteQuery, useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { agentKeys, fetchActivity } from './agentApi';
import { activityAge, type ActivityItem, sourceLabel, statusText } from './workflows.logic';

export const PAGE = 25;

function Row({ item }: { item: ActivityItem }) {
  return (
    <Group justify="space-between" wrap="nowrap" gap="xs" data-testid="activity-item">
      <Stack gap={0} style={{ minWidth: 0 }}>
        <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
          <ServiceText>{item.title ?? ''}</ServiceText>
        </Text>
        <Group gap={6}>
          <Badge size="xs" variant="light">
            {sourceLabel(item.source)}
          </Badge>
          <Text size="xs" c="dimmed">
            {statusText(item.status)}
          </Text>
        </Group>
      </Stack>
      <Text size="xs" c="dimmed" style={{ flexShrink: 0 }}>
        {activityAge(item.created_at)}
      </Text>
    </Group>
  );
}

function Empty() {
  return (
    <Stack gap={2} align="center" p="md">
      <Text fw={600}>{translate('Nothing yet')}</Text>
      <Text size="sm" c="dimmed" ta="center">
        {translate("Nuvo's actions, workflows, standing orders, and scheduled tasks will appear here.")}
      </Text>
    </Stack>
  );
}

/** The whole feed, 25 at a time. */
export function ActivityFeed() {
  const query = useInfiniteQuery({
    queryKey: agentKeys.activity(PAGE),
    queryFn: ({ pageParam }) => fetchActivity(PAGE, pageParam),
    initialPageParam: 0,
    getNextPageParam: (last, pages) => (last.has_more ? pages.length * PAGE : undefined),
  });
  if (query.isPending) return <Loader size="sm" />;
  if (query.isError)
    return (
      <Alert color="red" variant="light">
        {translate('Activity is unavailable right now.')}
      </Alert>
    );
  const items = query.data.pages.flatMap((page) => page.activity);
  if (items.length === 0) return <Empty />;
  return (
    <Card withBorder radius="md">
      <Stack gap="sm">
        {items.map((item) => (
          <Row key={String(item.id)} item={item} />
        ))}
        {query.hasNextPage && (
          <Button variant="subtle" loading={query.isFetchingNextPage} onClick={() => void query.fetchNextPage()}>
            {translate('Load more')}
          </Button>
        )}
      </Stack>
    </Card>
  );
}

/** The dashboard's card: the last five things Nuvo did. */
export default function WhatNuvoDid() {
  const query = useQuery({ queryKey: agentKeys.activity(5), queryFn: () => fetchActivity(5) });
  return (
    <Card withBorder radius="md">
      <Group justify="space-between" mb="sm">
        <Text fw={600}>{translate('What Nuvo did')}</Text>
        <Button component={Link} to="/workflows?tab=activity" size="compact-sm" variant="subtle">
          {translate('View all')}
        </Button>
      </Group>
      {query.isPending ? (
        <Loader size="sm" />
      ) : query.isError ? (
        <Text size="sm" c="dimmed">
          {translate('Activity is unavailable right now.')}
        </Text>
      ) : query.data.activity.length === 0 ? (
        <Empty />
      ) : (
        <Stack gap="sm">
          {query.data.activity.map((item) => (
            <Row key={String(item.id)} item={item} />
          ))}
        </Stack>
      )}
    </Card>
  );
}
