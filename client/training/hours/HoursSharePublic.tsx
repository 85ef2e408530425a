import { Alert, Badge, Card, Container, Group, Loader, Progress, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { fetchPublicShare, hoursKeys } from './api';
import { BUCKET_LABELS, progressOf, SITE_SWATCH } from './hours.logic';
import type { SiteBreakdown, SiteColor } from './types';
import { ServiceText } from '../../core/ui/ServiceText';
import { isolate } from '../../core/lib/bidi';
import { formatHours } from '../../core/lib/format';

const BAR_COLORS = { red: 'red', yellow: 'yellow', green: 'teal', brand: 'blue' } as const;

/** Hours per practicum site, each counted from the day the site began. */
export function SiteBreakdownCard({ sites }: { sites: SiteBreakdown[] }) {
  if (sites.length === 0) return null;
  return (
    <Card withBorder radius="md" padding="md" component="section" aria-label={translate('By site')}>
      <Text fw={600}>{translate('By site')}</Text>
      <Stack gap="xs" mt="sm">
        {sites.map((site, index) => (
          <Group key={`${site.name}-${index}`} justify="space-between" align="flex-start" wrap="nowrap" data-testid="share-site">
            <Stack gap={2} style={{ minWidth: 0 }}>
              <Group gap="xs">
                <Badge variant="dot" color={SITE_SWATCH[site.color as SiteColor] ?? 'gray'} tt="none" maw="100%" h="auto">
                  <ServiceText>{site.name}</ServiceText>
                </Badge>
                {site.archived && (
                  <Text size="xs" c="dimmed">
                    {translate('Archived')}
                  </Text>
                )}
              </Group>
              {site.start_date && (
                <Text size="xs" c="dimmed">
                  {translate('Began {date}', { date: formatCalendarDate(site.start_date) })}
                </Text>
              )}
              {site.before_start > 0 && (
                <Text size="xs" c="dimmed">
                  {translate('{hours} hrs dated before this site began are not counted here.', {
                    hours: formatHours(site.before_start),
                  })}
                </Text>
              )}
            </Stack>
            <Text size="sm" fw={600} ta="right" style={{ flexShrink: 0 }}>
              {translate('{all} hrs all time · {month} hrs this month', {
                all: formatHours(site.all_time),
                month: formatHours(site.this_month),
              })}
            </Text>
          </Group>
        ))}
      </Stack>
    </Card>
  );
}

/** What a supervisor sees behind a share link: totals only, no notes and no client details. */
export default function HoursSharePublic() {
  const { token = '' } = useParams();
  const query = useQuery({ queryKey: hoursKeys.share(token), queryFn: ({ signal }) => fetchPublicShare(token, signal), retry: false });

  return (
    <Container size="md" py="xl">
      {query.isPending && (
        <Group gap="sm">
          <Loader size="sm" />
          <Text>{translate('Loading…')}</Text>
        </Group>
      )}
      {query.isError && (
        <Alert color="red" title={translate('Shared hours log')} data-testid="share-error">
          {query.error instanceof Error ? query.error.message : translate('This share link is no longer available.')}
        </Alert>
      )}
      {query.data && (
        <Stack gap="md">
          <Stack gap={2}>
            <Title order={2}>
              <ServiceText>{query.data.therapist_name}</ServiceText>
            </Title>
            {query.data.label && (
              <Text fw={600}>
                <ServiceText>{query.data.label}</ServiceText>
              </Text>
            )}
            <Text size="sm" c="dimmed">
              {translate('Generated {generated} · link expires {expires}', {
                generated: formatInstant(query.data.generated_at),
                expires: formatInstant(query.data.expires_at, { dateStyle: 'medium' }),
              })}
            </Text>
            <Text size="sm" c="dimmed">
              {translate("This is the clinician's personal copy of their hours. Their program's tracker remains the official record.")}
            </Text>
          </Stack>
          <SimpleGrid cols={{ base: 1, sm: 2 }}>
            {query.data.totals.map((bucket) => (
              <Card key={bucket.bucket} withBorder radius="md" padding="md">
                <Text fw={600}>{BUCKET_LABELS[bucket.bucket] ? translate(BUCKET_LABELS[bucket.bucket].label) : bucket.bucket}</Text>
                <Text size="sm" c="dimmed">
                  {translate('{all} hrs all time · {month} hrs this month', {
                    all: formatHours(bucket.all_time),
                    month: formatHours(bucket.this_month),
                  })}
                </Text>
                <Stack gap="xs" mt="sm">
                  {bucket.categories.map((category) => {
                    const progress = progressOf(category, category.logged);
                    return (
                      <Stack key={category.id} gap={2}>
                        <Group justify="space-between">
                          <Text size="sm">
                            <ServiceText>{category.name}</ServiceText>
                          </Text>
                          <Text size="sm" fw={600}>
                            {progress.bar ? progress.bar.text : formatHours(category.logged)}
                          </Text>
                        </Group>
                        {progress.bar && (
                          <Progress
                            value={progress.bar.width}
                            color={BAR_COLORS[progress.bar.color]}
                            size="sm"
                            aria-label={isolate(category.name)}
                          />
                        )}
                      </Stack>
                    );
                  })}
                </Stack>
              </Card>
            ))}
          </SimpleGrid>
          <SiteBreakdownCard sites={Array.isArray(query.data.sites) ? query.data.sites : []} />
        </Stack>
      )}
    </Container>
  );
}
