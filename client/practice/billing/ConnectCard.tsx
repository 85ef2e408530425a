import { Alert, Badge, Button, Card, Group, List, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { formatCalendarDate } from '../../core/lib/dates';
import { formatMoney } from '../../core/lib/money';
import { postBilling } from './api';
import { connectBadge, requirementText } from './billing.logic';
import type { BillingState } from './useBilling';

const ASSOCIATE_LINES = [
  phrase('Direct client payments require licensed status.'),
  phrase('You can prepare rates, cancellation policies, and superbill/report workflows.'),
  phrase('Keep portal, documentation, and export readiness organized before Licensed Mode.'),
  phrase('Stripe Connect, direct invoice charging, card-on-file, and autopay stay disabled here.'),
];

/** Who the money goes to: the payment account's state, what it still needs, and its payouts. */
export function ConnectCard({ state }: { state: BillingState }) {
  const { status, eligible, associate, busy, run, follow, watchdog } = state;
  const { confirm, dialogs } = useDialogs();
  if (!status.data) return null;
  if (!eligible) {
    return (
      <Card withBorder radius="md" p="md" data-testid="billing-ineligible">
        <Text fw={600}>{status.data.eligibility.reason || translate('This account is not eligible for direct client billing.')}</Text>
        {associate && (
          <List size="sm" mt="xs" spacing={4}>
            {ASSOCIATE_LINES.slice(1).map((line) => (
              <List.Item key={line}>{translate(line)}</List.Item>
            ))}
          </List>
        )}
      </Card>
    );
  }
  const connect = status.data.connect;
  const badge = connectBadge(connect);
  const due = connect.requirements?.currently_due ?? [];
  const payouts = watchdog.data;
  const start = () =>
    run(
      () => postBilling<{ url: string }>('/connect/start', {}, 'Could not start Stripe Connect'),
      () => null,
    ).then((answer) => answer && follow(answer.url, 'Could not start Stripe Connect'));
  const reset = async () => {
    const ok = await confirm({
      title: translate('Start over'),
      message: translate(
        'Disconnect this Stripe account and start over? Your current connection is removed so you can connect a different account. (This does not delete anything in Stripe.)',
      ),
      danger: true,
    });
    if (ok)
      await run(
        () => postBilling('/connect/reset', {}, 'Could not reset connection'),
        () => translate('Stripe connection reset. Click “Connect Stripe” to set up a different account.'),
      );
  };
  return (
    <Card withBorder radius="md" p="md">
      {dialogs}
      <Group justify="space-between" mb="xs">
        <Title order={4}>{translate('Client payments')}</Title>
        <Badge color={badge === 'ready' ? 'teal' : badge === 'verifying' ? 'yellow' : 'gray'} variant="light" data-testid="connect-badge">
          {badge === 'ready' ? translate('Ready') : badge === 'verifying' ? translate('Verifying') : translate('Setup needed')}
        </Badge>
      </Group>
      <Stack gap="xs">
        {badge === 'ready' && <Text size="sm">{translate('Your account is ready to accept client payments.')}</Text>}
        {badge === 'verifying' && (
          <Text size="sm">
            {translate(
              'Stripe is reviewing your details - this can take a few minutes. This page updates automatically once charges are enabled; tap “Check status” to refresh now.',
            )}
          </Text>
        )}
        {due.length > 0 && (
          <div>
            <Text size="sm" fw={600}>
              {translate('Stripe still needs from you:')}
            </Text>
            <List size="sm">
              {due.map((key) => (
                <List.Item key={key}>{requirementText(key)}</List.Item>
              ))}
            </List>
          </div>
        )}
        <Group gap="xs">
          {badge !== 'ready' && (
            <Button size="xs" onClick={start} disabled={busy}>
              {connect.account_id ? translate('Resume setup') : translate('Connect Stripe')}
            </Button>
          )}
          <Button
            size="xs"
            variant="default"
            disabled={busy}
            onClick={() =>
              run(
                () => postBilling('/connect/refresh', {}, 'Could not refresh Stripe status'),
                () => translate('Stripe payment status refreshed.'),
              )
            }
          >
            {translate('Check status')}
          </Button>
          {connect.account_id && (
            <Button size="xs" variant="subtle" color="gray" onClick={reset} disabled={busy}>
              {translate('Connected the wrong account? Start over')}
            </Button>
          )}
        </Group>
        {payouts && (
          <Stack gap={4} mt="xs">
            <Text size="sm" c="dimmed">
              {translate('What Stripe is holding, sending, or blocking.')}
            </Text>
            <SimpleGrid cols={{ base: 2, md: 4 }} spacing="md">
              <Figure label={translate('Available')} value={formatMoney(payouts.balance.available_cents)} />
              <Figure label={translate('Pending')} value={formatMoney(payouts.balance.pending_cents)} />
              <Figure
                label={translate('Next payout')}
                value={payouts.next_payout ? formatMoney(payouts.next_payout.amount_cents) : translate('None scheduled')}
              />
              <Figure
                label={translate('Last payout')}
                value={
                  payouts.last_payout
                    ? `${formatMoney(payouts.last_payout.amount_cents)} · ${formatCalendarDate(payouts.last_payout.arrival_date)}`
                    : translate('No payout yet')
                }
              />
            </SimpleGrid>
            <Text size="xs" c="dimmed">
              {translate('Why no payout?')} {payouts.explanation}
            </Text>
            {payouts.live_error && (
              <Alert color="yellow" p="xs">
                {translate('Stripe live status could not be refreshed; showing local records where available.')}
              </Alert>
            )}
          </Stack>
        )}
      </Stack>
    </Card>
  );
}

export function Figure({ label, value, color }: { label: string; value: string; color?: string }) {
  return (
    <div>
      <Text size="xs" c="dimmed">
        {label}
      </Text>
      <Text fw={600} c={color}>
        {value}
      </Text>
    </div>
  );
}
