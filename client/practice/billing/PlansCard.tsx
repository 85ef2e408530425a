import { Badge, Button, Card, Group, Progress, Select, SimpleGrid, Stack, Text, TextInput, Title } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { formatMoney } from '../../core/lib/money';
import { billingAction } from './api';
import type { BillingState } from './useBilling';

const CADENCES = { weekly: phrase('Weekly'), biweekly: phrase('Every 2 weeks'), monthly: phrase('Monthly') };

/** A balance split into installments; each is a payment request of its own. */
export function PlansCard({ state }: { state: BillingState }) {
  const { plans, clients, busy, run } = state;
  const { confirm, dialogs } = useDialogs();
  const [client, setClient] = useState<string | null>(null);
  const [total, setTotal] = useState('');
  const [count, setCount] = useState('3');
  const [cadence, setCadence] = useState<keyof typeof CADENCES>('monthly');
  const [first, setFirst] = useState('');
  const [description, setDescription] = useState('');
  const create = () =>
    run(
      () =>
        billingAction(
          '/payment-plans',
          {
            patient_id: Number(client),
            total_dollars: total.trim(),
            installment_count: Number.parseInt(count, 10),
            cadence,
            first_due_date: first || null,
            description: description.trim() || null,
          },
          'Could not create the plan',
        ),
      () => {
        setTotal('');
        setDescription('');
        return translate('Payment plan created.');
      },
    );
  const cancel = async (id: number) => {
    if (
      await confirm({
        title: translate('Cancel plan'),
        message: translate('Cancel this plan? Unpaid installments will be voided.'),
        danger: true,
      })
    )
      await run(
        () => billingAction(`/payment-plans/${id}/cancel`, {}, 'Could not cancel the plan'),
        () => translate('Plan cancelled.'),
      );
  };
  const countNumber = Number.parseInt(count, 10);
  return (
    <Card withBorder radius="md" p="md">
      {dialogs}
      <Title order={4} mb="sm">
        {translate('Payment plans')}
      </Title>
      <Stack gap="sm">
        <SimpleGrid cols={{ base: 1, sm: 3 }} spacing="sm">
          <Select
            label={translate('Client')}
            data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
            value={client}
            onChange={setClient}
            searchable
          />
          <TextInput label={translate('Balance ($)')} value={total} onChange={(e) => setTotal(e.currentTarget.value)} inputMode="decimal" />
          <TextInput
            label={translate('# payments')}
            value={count}
            onChange={(e) => setCount(e.currentTarget.value)}
            inputMode="numeric"
            error={countNumber >= 2 && countNumber <= 36 ? undefined : translate('2 to 36')}
          />
          <Select
            label={translate('Cadence')}
            data={Object.entries(CADENCES).map(([value, label]) => ({ value, label: translate(label) }))}
            value={cadence}
            onChange={(value) => setCadence((value ?? 'monthly') as keyof typeof CADENCES)}
            allowDeselect={false}
          />
          <TextInput
            type="date"
            label={translate('First due date (optional)')}
            value={first}
            onChange={(e) => setFirst(e.currentTarget.value)}
          />
          <TextInput
            label={translate('Description (optional)')}
            value={description}
            onChange={(e) => setDescription(e.currentTarget.value)}
          />
        </SimpleGrid>
        <Group justify="flex-end">
          <Button onClick={create} disabled={busy || !client || !total.trim() || !(countNumber >= 2 && countNumber <= 36)}>
            {translate('Create plan')}
          </Button>
        </Group>
        {(plans.data ?? []).length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No payment plans yet.')}
          </Text>
        )}
        {(plans.data ?? []).map((plan) => (
          <Card key={plan.id} withBorder p="sm" radius="sm" data-testid="plan-row">
            <Group justify="space-between">
              <div>
                <Text fw={600} size="sm">
                  {plan.client_name}
                </Text>
                <Text size="xs" c="dimmed">
                  {plan.description || translate(CADENCES[plan.cadence])} · {plan.paid_count}/{plan.installment_count} ·{' '}
                  {formatMoney(plan.paid_cents)} / {formatMoney(plan.total_cents)}
                </Text>
              </div>
              {plan.status === 'cancelled' ? (
                <Badge color="gray" variant="light">
                  {translate('Cancelled')}
                </Badge>
              ) : (
                <Button size="compact-xs" variant="subtle" color="red" disabled={busy} onClick={() => void cancel(plan.id)}>
                  {translate('Cancel')}
                </Button>
              )}
            </Group>
            <Progress mt={6} value={plan.total_cents ? Math.round((plan.paid_cents / plan.total_cents) * 100) : 0} size="sm" />
          </Card>
        ))}
      </Stack>
    </Card>
  );
}
