import { Badge, Card, Grid, Group, SegmentedControl, Skeleton, Stack, Tabs, Text, Title, UnstyledButton } from '@mantine/core';
import { IconInbox, IconPhone } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchInquiries, frontDeskKeys, type Inquiry } from './api';
import { CallLog } from './CallLog';
import { InquiryCard } from './InquiryCard';
import { isPhoneInquiry, isTab, pickSelected, STATUS_LABELS, statusOf, TABS, tabCounts, type TabKey } from './frontdesk.logic';

/** The phone agent's name as the transcript labels its turns. */
const AGENT_NAME = 'Nuvo';

function QueueRow({
  inquiry,
  selected,
  onSelect,
  showStatus,
}: {
  inquiry: Inquiry;
  selected: boolean;
  onSelect: () => void;
  showStatus: boolean;
}) {
  return (
    <UnstyledButton
      onClick={onSelect}
      aria-current={selected ? 'true' : undefined}
      w="100%"
      p="sm"
      style={{
        borderRadius: 12,
        border: `1px solid ${inquiry.crisis_flag ? 'var(--mantine-color-red-4)' : 'var(--mantine-color-default-border)'}`,
        background: selected ? 'var(--mantine-color-nuvo-light)' : undefined,
      }}
    >
      <Group justify="space-between" wrap="nowrap" gap="xs">
        <Stack gap={2} style={{ minWidth: 0 }}>
          <Text fw={600} size="sm" truncate>
            {inquiry.name ? <ServiceText>{inquiry.name}</ServiceText> : translate('Unnamed inquiry')}
          </Text>
          <Text size="xs" c="dimmed" truncate>
            {formatInstant(inquiry.created_at)}
            {inquiry.clinician_name ? ' · ' : ''}
            {inquiry.clinician_name && <ServiceText>{inquiry.clinician_name}</ServiceText>}
          </Text>
        </Stack>
        <Group gap={4} wrap="nowrap">
          {inquiry.crisis_flag && (
            <Badge color="red" variant="filled" size="sm" style={{ flexShrink: 0 }}>
              {translate('Crisis')}
            </Badge>
          )}
          {isPhoneInquiry(inquiry) && <IconPhone size={16} aria-label={translate('Phone call')} />}
          {showStatus && (
            <Badge variant="light" size="sm">
              {translate(STATUS_LABELS[statusOf(inquiry)] ?? statusOf(inquiry))}
            </Badge>
          )}
        </Group>
      </Group>
    </UnstyledButton>
  );
}

/** The practice's front door: the queue of prospective clients, and the call log. */
export default function FrontDeskPage() {
  const { pathname } = useLocation();
  const mobile = pathname.startsWith('/m/');
  const [params, setParams] = useSearchParams();
  const view = params.get('view') === 'calls' ? 'calls' : 'queue';
  const tabParam = params.get('status');
  const tab: TabKey = isTab(tabParam) ? tabParam : 'new';
  const named = Number(params.get('inquiry')) || null;
  const [current, setCurrent] = useState<number | null>(null);

  const chosen = useQuery({ queryKey: frontDeskKeys.inquiries(tab), queryFn: () => fetchInquiries(tab), retry: false });
  const all = useQuery({ queryKey: frontDeskKeys.inquiries('all'), queryFn: () => fetchInquiries('all'), retry: false });
  const counts = all.data ? tabCounts(all.data) : null;
  const list = chosen.data ?? [];
  const selectedId = pickSelected(list, current, named);
  const selected = list.find((i) => i.id === selectedId) ?? null;

  const setParam = (changes: Record<string, string | null>) =>
    setParams(
      (prev) => {
        const next = new URLSearchParams(prev);
        for (const [key, value] of Object.entries(changes)) {
          if (value === null) next.delete(key);
          else next.set(key, value);
        }
        return next;
      },
      { replace: true },
    );

  return (
    <Stack p={mobile ? 'md' : 'lg'} maw={1200} mx="auto" w="100%" gap="lg">
      <Group justify="space-between" align="flex-end" wrap="wrap">
        <Title order={1} fz={mobile ? 22 : 28}>
          {translate('Front Desk')}
        </Title>
        <SegmentedControl
          value={view}
          onChange={(value) => setParam({ view: value === 'calls' ? 'calls' : null })}
          data={[
            { value: 'queue', label: translate('Queue') },
            { value: 'calls', label: translate('Call log') },
          ]}
        />
      </Group>

      {view === 'calls' ? (
        <CallLog filter={params.get('filter') ?? 'all'} onFilter={(filter) => setParam({ filter })} agentName={AGENT_NAME} />
      ) : (
        <>
          <Tabs value={tab} onChange={(value) => setParam({ status: value, inquiry: null })}>
            <Tabs.List>
              {TABS.map((entry) => (
                <Tabs.Tab
                  key={entry.key}
                  value={entry.key}
                  rightSection={
                    <Badge size="xs" variant="light" color="gray">
                      {counts ? counts[entry.key] : '…'}
                    </Badge>
                  }
                >
                  {translate(entry.label)}
                </Tabs.Tab>
              ))}
            </Tabs.List>
          </Tabs>
          {chosen.isPending ? (
            <Grid>
              <Grid.Col span={{ base: 12, md: 4 }}>
                <Skeleton height={320} radius="lg" />
              </Grid.Col>
              <Grid.Col span={{ base: 12, md: 8 }}>
                <Skeleton height={320} radius="lg" />
              </Grid.Col>
            </Grid>
          ) : chosen.isError ? (
            <LoadFailed message={failureText(chosen.error, phrase('Could not load inquiries.'))} onRetry={() => void chosen.refetch()} />
          ) : list.length === 0 ? (
            <Card withBorder radius="lg" padding="xl">
              <Stack align="center" gap="xs" ta="center">
                <IconInbox size={32} stroke={1.5} color="var(--mantine-color-dimmed)" aria-hidden />
                <Text fw={600}>{translate(tab === 'new' ? 'Active queue is clear' : 'Nothing here yet.')}</Text>
                {tab === 'new' && (
                  <Text size="sm" c="dimmed">
                    {translate('New calls and booking requests will appear here until you take them over.')}
                  </Text>
                )}
              </Stack>
            </Card>
          ) : (
            <Grid gap="md">
              <Grid.Col span={{ base: 12, md: 4 }}>
                <Stack gap={6} role="list" aria-label={translate('Inquiries')}>
                  {list.map((inquiry) => (
                    <div role="listitem" key={inquiry.id}>
                      <QueueRow
                        inquiry={inquiry}
                        selected={inquiry.id === selectedId}
                        onSelect={() => setCurrent(inquiry.id)}
                        showStatus={tab === 'all'}
                      />
                    </div>
                  ))}
                </Stack>
              </Grid.Col>
              <Grid.Col span={{ base: 12, md: 8 }}>
                {selected && <InquiryCard key={selected.id} inquiry={selected} agentName={AGENT_NAME} />}
              </Grid.Col>
            </Grid>
          )}
        </>
      )}
    </Stack>
  );
}
