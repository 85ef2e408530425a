import { Alert, Badge, Button, Card, Group, NumberInput, Select, SimpleGrid, Skeleton, Stack, Text, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useLocation } from 'react-router';
import { failureText, getJson, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatCalendarDate, isCalendarDate } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { CATEGORY_LABELS, dueLine, GROUPS, watchlist } from './compliance.logic';

interface Item {
  id: number;
  category?: string | null;
  label?: string | null;
  due_date?: string | null;
  cadence_days?: number | null;
  days_until_due?: number | null;
}
interface Calendar {
  groups?: Record<string, Item[] | undefined> | null;
  counts?: Record<string, number | undefined> | null;
}

const KEY = ['compliance'] as const;
const fetchCalendar = () => getJson<Calendar | null>('/compliance', { fallback: phrase('Could not load compliance calendar.') });

/** The clinician's compliance dates, grouped by what needs doing first; due dates fall on the clinician's own day. */
export default function CompliancePage() {
  const mobile = useLocation().pathname.startsWith('/m/');
  const queryClient = useQueryClient();
  const calendar = useQuery({ queryKey: KEY, queryFn: fetchCalendar, retry: false });
  const [error, setError] = useState<string | null>(null);
  const [draft, setDraft] = useState({ label: '', category: 'custom', due_date: '', cadence_days: '' as string | number });
  const done = (data: unknown) => {
    setError(null);
    queryClient.setQueryData(KEY, data as Calendar);
  };
  const complete = useMutation({
    mutationFn: (id: number) =>
      sendJson('POST', `/compliance/${id}/complete`, undefined, { fallback: phrase('Could not complete compliance item.') }),
    onSuccess: done,
    onError: (failure) => setError(failureText(failure, phrase('Could not complete compliance item.'))),
  });
  const add = useMutation({
    mutationFn: () =>
      sendJson(
        'POST',
        '/compliance',
        { ...draft, due_date: draft.due_date || null, cadence_days: draft.cadence_days === '' ? null : Number(draft.cadence_days) },
        { fallback: phrase('Could not save compliance item.') },
      ),
    onSuccess: (data) => {
      done(data);
      setDraft({ label: '', category: 'custom', due_date: '', cadence_days: '' });
    },
    onError: (failure) => setError(failureText(failure, phrase('Could not save compliance item.'))),
  });

  return (
    <Stack p={mobile ? 'md' : 'lg'} maw={1100} mx="auto" w="100%" gap="lg">
      <Group justify="space-between" align="flex-end">
        <Title order={1} fz={mobile ? 22 : 28}>
          {translate('Compliance')}
        </Title>
        {calendar.isSuccess && (
          <Badge size="lg" variant="light" color={watchlist(calendar.data?.counts) ? 'orange' : 'teal'}>
            {translate('Watchlist')}: {watchlist(calendar.data?.counts)}
          </Badge>
        )}
      </Group>
      {error && (
        <Alert color="red" role="alert" withCloseButton onClose={() => setError(null)}>
          {error}
        </Alert>
      )}
      <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Add a compliance item')}>
        <form
          onSubmit={(event) => {
            event.preventDefault();
            add.mutate();
          }}
        >
          <SimpleGrid cols={{ base: 1, sm: 2, md: 5 }} spacing="sm">
            <TextInput
              label={translate('Label')}
              required
              value={draft.label}
              onChange={(e) => setDraft({ ...draft, label: e.currentTarget.value })}
              maxLength={200}
            />
            <Select
              label={translate('Category')}
              value={draft.category}
              onChange={(value) => setDraft({ ...draft, category: value ?? 'custom' })}
              data={Object.entries(CATEGORY_LABELS).map(([value, label]) => ({ value, label: translate(label) }))}
              allowDeselect={false}
            />
            <TextInput
              label={translate('Due date')}
              type="date"
              value={draft.due_date}
              onChange={(e) => setDraft({ ...draft, due_date: e.currentTarget.value })}
            />
            <NumberInput
              label={translate('Repeats every')}
              min={1}
              max={3650}
              value={draft.cadence_days}
              onChange={(value) => setDraft({ ...draft, cadence_days: value })}
            />
            <Button type="submit" mt={{ md: 25 }} loading={add.isPending} disabled={!draft.label.trim()}>
              {translate('Add')}
            </Button>
          </SimpleGrid>
        </form>
      </Card>
      {calendar.isPending ? (
        <Skeleton height={240} radius="lg" />
      ) : calendar.isError ? (
        <LoadFailed
          message={failureText(calendar.error, phrase('Could not load compliance calendar.'))}
          onRetry={() => void calendar.refetch()}
        />
      ) : (
        GROUPS.map((group) => {
          const items = calendar.data?.groups?.[group.key] ?? [];
          if (items.length === 0) return null;
          return (
            <Card key={group.key} withBorder radius="lg" padding="lg" component="section" aria-label={translate(group.label)}>
              <Stack gap="xs">
                <Group gap="xs">
                  <Title order={2} fz={16}>
                    {translate(group.label)}
                  </Title>
                  <Badge variant="light" color={group.color}>
                    {items.length}
                  </Badge>
                </Group>
                {items.map((item) => (
                  <Group
                    key={item.id}
                    justify="space-between"
                    py={6}
                    style={{ borderTop: '1px solid var(--mantine-color-default-border)' }}
                    wrap="wrap"
                  >
                    <Stack gap={0}>
                      <Text fw={600} size="sm">
                        <ServiceText>{item.label}</ServiceText>
                      </Text>
                      <Text size="xs" c="dimmed">
                        {translate(CATEGORY_LABELS[String(item.category)] ?? 'Custom')}
                        {isCalendarDate(item.due_date) ? ` · ${formatCalendarDate(item.due_date)}` : ''}
                      </Text>
                    </Stack>
                    <Group gap="sm">
                      <Text size="sm" c={group.key === 'overdue' ? 'red' : undefined} fw={500}>
                        {dueLine(item.days_until_due)}
                      </Text>
                      <Button
                        size="xs"
                        variant="light"
                        onClick={() => complete.mutate(item.id)}
                        loading={complete.isPending && complete.variables === item.id}
                        disabled={complete.isPending && complete.variables !== item.id}
                      >
                        {translate('Complete')}
                      </Button>
                    </Group>
                  </Group>
                ))}
              </Stack>
            </Card>
          );
        })
      )}
    </Stack>
  );
}
