import {
  ActionIcon,
  Alert,
  Badge,
  Button,
  Card,
  Group,
  Loader,
  Progress,
  Select,
  SimpleGrid,
  Stack,
  Table,
  Text,
  TextInput,
  Title,
} from '@mantine/core';
import { IconTrash } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { RequestError } from '../../core/api';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { formatNumber } from '../../core/lib/format';
import { formatMoney, parseDollars } from '../../core/lib/money';
import { newOutboxId, OutboxUnavailable } from '../../core/lib/outbox';
import { useOutboxReplay } from '../../core/lib/useOutbox';
import { LoadFailed } from '../../core/ui/LoadFailed';
import {
  deleteExpense,
  EXPENSES_PATH,
  fetchExpenses,
  fetchPayouts,
  fetchSummary,
  financeKeys,
  postExpense,
  saveGoal,
  saveTax,
} from './api';
import { EXPENSE_CATEGORIES, goalBar, wholeDollars } from './finances.logic';

const tile = (cents: number) => formatNumber(wholeDollars(cents), { style: 'currency', currency: 'USD', maximumFractionDigits: 0 });

function Tile({ label, value, detail, color }: { label: string; value: string; detail?: string; color?: string }) {
  return (
    <Card withBorder radius="md" p="md">
      <Text size="xs" c="dimmed">
        {label}
      </Text>
      <Text fw={700} fz={26} c={color}>
        {value}
      </Text>
      {detail && (
        <Text size="xs" c="dimmed">
          {detail}
        </Text>
      )}
    </Card>
  );
}

/** How the practice is doing: collected, owed, spent and kept; a goal with pace; taxes to set aside. */
export default function FinancesPage({ compact = false }: { compact?: boolean }) {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const summary = useQuery({ queryKey: [...financeKeys.all, 'summary'], queryFn: fetchSummary, retry: false });
  const expenses = useQuery({ queryKey: [...financeKeys.all, 'expenses'], queryFn: fetchExpenses, retry: false });
  const payouts = useQuery({ queryKey: [...financeKeys.all, 'payouts'], queryFn: fetchPayouts, retry: false });
  const reload = () => void queryClient.invalidateQueries({ queryKey: financeKeys.all });
  const outbox = useOutboxReplay(therapist?.id, { onFlushed: reload });
  const [notice, setNotice] = useState<{ tone: 'ok' | 'error'; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const [goal, setGoal] = useState('');
  const [tax, setTax] = useState('30');
  const [amount, setAmount] = useState('');
  const [category, setCategory] = useState('rent');
  const [description, setDescription] = useState('');
  const [date, setDate] = useState('');
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    const on = () => setOnline(true);
    const off = () => setOnline(false);
    window.addEventListener('online', on);
    window.addEventListener('offline', off);
    return () => {
      window.removeEventListener('online', on);
      window.removeEventListener('offline', off);
    };
  }, []);
  useEffect(() => {
    if (!summary.data) return;
    setGoal(summary.data.goal.monthly_goal_cents ? (summary.data.goal.monthly_goal_cents / 100).toFixed(0) : '');
    setTax(String(summary.data.tax.setaside_pct));
  }, [summary.data]);

  const act = async (action: () => Promise<unknown>, success: string | null) => {
    setBusy(true);
    setNotice(null);
    try {
      await action();
      if (success) setNotice({ tone: 'ok', text: translate(success) });
    } catch (error) {
      setNotice({ tone: 'error', text: error instanceof Error ? error.message : translate('Could not load finances') });
    } finally {
      setBusy(false);
      reload();
    }
  };

  const addExpense = async () => {
    const key = newOutboxId();
    const body = { amount_dollars: amount.trim(), category, description: description.trim(), expense_date: date || null };
    const clear = () => {
      setAmount('');
      setDescription('');
      setDate('');
    };
    const queue = () => {
      try {
        outbox.outbox.enqueue({
          id: key,
          kind: 'finance_expense',
          url: EXPENSES_PATH,
          method: 'POST',
          body,
          meta: { expense_date: body.expense_date },
        });
        outbox.refresh();
        clear();
        setNotice({ tone: 'ok', text: translate('Saved offline — will sync when you reconnect.') });
      } catch (error) {
        if (error instanceof OutboxUnavailable) setNotice({ tone: 'error', text: translate('Could not save offline. Try again.') });
        else throw error;
      }
    };
    if (!navigator.onLine) return queue();
    setBusy(true);
    setNotice(null);
    try {
      await postExpense(body, key);
      clear();
      setNotice({ tone: 'ok', text: translate('Expense added.') });
    } catch (error) {
      if (error instanceof RequestError && error.status === 0) queue();
      else setNotice({ tone: 'error', text: error instanceof Error ? error.message : translate('Could not add expense') });
    } finally {
      setBusy(false);
      reload();
    }
  };

  if (summary.isPending) return <Loader m="md" size="sm" />;
  if (summary.isError) {
    if (summary.error instanceof RequestError && summary.error.status === 403)
      return <Alert m="md">{translate('Finances are available to licensed clinicians who bill clients.')}</Alert>;
    return (
      <Stack p="md">
        <LoadFailed message={summary.error.message} onRetry={() => void summary.refetch()} />
      </Stack>
    );
  }
  const s = summary.data;
  const bar = goalBar(s.goal.progress_pct, s.goal.monthly_goal_cents);
  const amountOk = parseDollars(amount) !== null;
  return (
    <Stack gap="md" p={compact ? 'sm' : 'md'} maw={1180} mx="auto">
      <Group justify="space-between">
        <div>
          <Title order={compact ? 3 : 2}>{translate('Finances')}</Title>
          <Text size="sm" c="dimmed">
            {translate('Every figure is computed from your payment requests and the expenses you enter.')}
          </Text>
        </div>
        <Group gap="xs">
          {!online && (
            <Badge color="orange" variant="light">
              {translate('Offline · saved locally')}
            </Badge>
          )}
          <Button
            size="xs"
            variant="default"
            onClick={() =>
              void downloadAuthenticated(
                '/billing/client-payments/finance-export.csv',
                'nuvo-finances.csv',
                translate('Could not export'),
              ).then((error) => error && setNotice({ tone: 'error', text: error }))
            }
          >
            {translate('Export CSV')}
          </Button>
        </Group>
      </Group>
      {notice && (
        <Alert color={notice.tone === 'ok' ? 'teal' : 'red'} withCloseButton onClose={() => setNotice(null)} role="status">
          {notice.text}
        </Alert>
      )}
      <SimpleGrid cols={{ base: 2, md: 4 }} spacing="md">
        <Tile
          label={translate('Collected this month')}
          value={tile(s.collected.month_cents)}
          detail={`~${tile(s.take_home.month_cents)} ${translate('take-home after fees')}`}
        />
        <Tile
          label={translate('Collected this year')}
          value={tile(s.collected.year_cents)}
          detail={`${translate('All time')}: ${tile(s.collected.all_time_cents)}`}
        />
        <Tile
          label={translate('Outstanding')}
          value={tile(s.outstanding_cents)}
          detail={translate('{n} open', { n: s.outstanding_count })}
        />
        <Tile
          label={translate('Past due')}
          value={tile(s.past_due_cents)}
          color={s.past_due_count ? 'orange' : undefined}
          detail={translate('{n} open', { n: s.past_due_count })}
        />
      </SimpleGrid>
      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="md">
        <Card withBorder radius="md" p="md">
          <Title order={4} mb="xs">
            {translate('Monthly goal')}
          </Title>
          {bar.show ? (
            <Stack gap={6}>
              <Progress value={bar.value} color={bar.label >= 100 ? 'teal' : undefined} size="lg" data-testid="goal-bar" />
              <Text size="sm">
                {formatMoney(s.collected.month_cents)} {translate('collected ·')} {bar.label}
                {translate('% of goal')}
              </Text>
              <Text size="sm" c="dimmed">
                {translate('On pace for')} {formatMoney(s.projection.month_run_rate_cents)} {translate('this month')} (
                {s.projection.day_of_month}/{s.projection.days_in_month})
              </Text>
            </Stack>
          ) : (
            <Text size="sm" c="dimmed">
              {translate('Set a monthly goal below to track pace.')}
            </Text>
          )}
          <Group mt="sm" align="end">
            <TextInput
              label={translate('Goal ($ per month)')}
              value={goal}
              onChange={(e) => setGoal(e.currentTarget.value)}
              w={180}
              inputMode="decimal"
            />
            <Button size="xs" variant="light" disabled={busy} onClick={() => void act(() => saveGoal(goal), 'Saved.')}>
              {translate('Save goal')}
            </Button>
          </Group>
        </Card>
        <Card withBorder radius="md" p="md">
          <Title order={4} mb="xs">
            {translate('Estimated taxes')}
          </Title>
          <Text size="sm">
            {translate('Set aside')} <b>{formatMoney(s.tax.year_setaside_cents)}</b> ({s.tax.setaside_pct}% {translate('of')}{' '}
            {formatMoney(s.tax.year_net_cents)} {translate('net this year')})
          </Text>
          {s.tax.next_due_date && (
            <Text size="sm" c="dimmed">
              {translate('Next estimated payment: {date}', { date: formatCalendarDate(s.tax.next_due_date) })}
            </Text>
          )}
          <Group mt="sm" align="end">
            <TextInput
              label={translate('Set-aside rate (%)')}
              value={tax}
              onChange={(e) => setTax(e.currentTarget.value)}
              w={140}
              inputMode="numeric"
            />
            <Button size="xs" variant="light" disabled={busy} onClick={() => void act(() => saveTax(tax), 'Saved.')}>
              {translate('Save rate')}
            </Button>
          </Group>
          <Text size="xs" c="dimmed" mt="xs">
            {translate(
              'Estimate only - not tax advice. Actual liability depends on your filing status, deductions, and other income. Confirm amounts and deadlines with your accountant.',
            )}
          </Text>
        </Card>
      </SimpleGrid>
      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="md">
        <Card withBorder radius="md" p="md">
          <Title order={4} mb="xs">
            {translate('Expenses')}
          </Title>
          <Text size="sm" c="dimmed" mb="xs">
            {translate('This month')}: {formatMoney(s.expenses.month_cents)} · {translate('Net')}: {formatMoney(s.net.month_cents)}
          </Text>
          <SimpleGrid cols={2} spacing="xs">
            <TextInput
              label={translate('Amount ($)')}
              value={amount}
              onChange={(e) => setAmount(e.currentTarget.value)}
              inputMode="decimal"
            />
            <Select
              label={translate('Category')}
              data={Object.entries(EXPENSE_CATEGORIES).map(([value, label]) => ({ value, label: translate(label) }))}
              value={category}
              onChange={(value) => setCategory(value ?? 'other')}
              allowDeselect={false}
            />
            <TextInput label={translate('Description')} value={description} onChange={(e) => setDescription(e.currentTarget.value)} />
            <TextInput type="date" label={translate('Date')} value={date} onChange={(e) => setDate(e.currentTarget.value)} />
          </SimpleGrid>
          <Group justify="space-between" mt="xs">
            <Text size="xs" c="dimmed">
              {outbox.pending.length > 0 && translate('{n} waiting to sync', { n: outbox.pending.length })}
            </Text>
            <Button size="xs" onClick={() => void addExpense()} disabled={busy || !amountOk || !description.trim()}>
              {translate('Add expense')}
            </Button>
          </Group>
          <Table mt="sm" verticalSpacing={4}>
            <Table.Tbody>
              {(expenses.data ?? []).slice(0, 12).map((expense) => (
                <Table.Tr key={expense.id}>
                  <Table.Td style={{ whiteSpace: 'nowrap' }}>{formatCalendarDate(expense.expense_date)}</Table.Td>
                  <Table.Td>
                    <Text size="sm">{expense.description}</Text>
                    <Text size="xs" c="dimmed">
                      {translate(EXPENSE_CATEGORIES[expense.category] ?? 'Other')}
                    </Text>
                  </Table.Td>
                  <Table.Td ta="right">{formatMoney(expense.amount_cents)}</Table.Td>
                  <Table.Td w={30}>
                    <ActionIcon
                      variant="subtle"
                      color="gray"
                      aria-label={translate('Remove')}
                      disabled={busy}
                      onClick={() => void act(() => deleteExpense(expense.id), null)}
                    >
                      <IconTrash size={14} />
                    </ActionIcon>
                  </Table.Td>
                </Table.Tr>
              ))}
            </Table.Tbody>
          </Table>
        </Card>
        <Stack gap="md">
          <Card withBorder radius="md" p="md">
            <Title order={4} mb="xs">
              {translate('Receivables aging')}
            </Title>
            <SimpleGrid cols={3} spacing="xs">
              {(
                [
                  ['Current', s.ar_aging.current_cents],
                  ['1-30', s.ar_aging.days_1_30_cents],
                  ['31-60', s.ar_aging.days_31_60_cents],
                  ['61-90', s.ar_aging.days_61_90_cents],
                  ['90+', s.ar_aging.days_90_plus_cents],
                  ['Total', s.ar_aging.total_cents],
                ] as const
              ).map(([label, cents]) => (
                <div key={label}>
                  <Text size="xs" c="dimmed">
                    {label === 'Current' ? translate('Current') : label === 'Total' ? translate('Total') : label}
                  </Text>
                  <Text fw={600}>{formatMoney(cents)}</Text>
                </div>
              ))}
            </SimpleGrid>
          </Card>
          <Card withBorder radius="md" p="md">
            <Title order={4} mb="xs">
              {translate('Payouts')}
            </Title>
            {(payouts.data ?? []).length === 0 ? (
              <Text size="sm" c="dimmed">
                {translate('No payout yet')}
              </Text>
            ) : (
              (payouts.data ?? []).map((payout) => (
                <Group key={payout.id} justify="space-between">
                  <Text size="sm">{formatCalendarDate(payout.arrival_date)}</Text>
                  <Group gap="xs">
                    <Text size="sm" fw={600}>
                      {formatMoney(payout.amount_cents)}
                    </Text>
                    <Badge variant="light" color={payout.reconciled_at ? 'teal' : 'yellow'}>
                      {payout.reconciled_at ? translate('Reconciled') : translate('Needs match')}
                    </Badge>
                  </Group>
                </Group>
              ))
            )}
          </Card>
        </Stack>
      </SimpleGrid>
    </Stack>
  );
}
