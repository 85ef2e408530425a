import { Alert, Badge, Button, Group, Loader, Paper, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useSearchParams } from 'react-router';
import { apiBase, failureText } from '../../core/api';
import { pageNavigation } from '../../core/api/navigation';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { formatNumber } from '../../core/lib/format';
import { followableAddress } from '../../core/lib/links';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { get, keys, send } from './portalApi';

/** Money is kept in cents and shown in US dollars. */
const formatCents = (cents: number) => formatNumber(cents / 100, { style: 'currency', currency: 'USD' });

interface PortalInvoice {
  id: number;
  number?: string | null;
  status: string;
  amount_cents: number;
  due_date?: string | null;
}

/** "/client/homework": between-session practice the clinician assigns. */
export function ClientHomework() {
  const list = useQuery({
    queryKey: keys.homework,
    queryFn: ({ signal }) =>
      get<{ homework: { id: number; title: string; completed_at: string | null }[] }>(
        '/client-portal/homework',
        'Could not load your practice.',
        signal,
      ),
  });
  return (
    <Stack gap="md" maw={720}>
      <Title order={1} size="h2">
        {translate('Practice')}
      </Title>
      {list.isPending && <Loader aria-label={translate('Loading…')} />}
      {list.isError && (
        <LoadFailed message={failureText(list.error, translate('Could not load your practice.'))} onRetry={() => void list.refetch()} />
      )}
      {list.data?.homework.length === 0 && (
        <Text size="sm" c="dimmed">
          {translate('Nothing to practice right now. Your clinician will add practice between sessions here.')}
        </Text>
      )}
      {list.data?.homework.map((item) => (
        <Paper key={item.id} withBorder radius="md" p="md">
          <Text fw={600}>{item.title}</Text>
        </Paper>
      ))}
    </Stack>
  );
}

/** "/client/billing": balance and invoices; "Pay now" follows only a safe checkout address. */
export function ClientBilling() {
  const [params] = useSearchParams();
  const billing = useQuery({
    queryKey: keys.billing,
    queryFn: ({ signal }) =>
      get<{ balance_cents: number; invoices: PortalInvoice[]; online_payment: boolean }>(
        '/client-portal/billing',
        'Unable to load billing.',
        signal,
      ),
  });
  const pay = useMutation({
    mutationFn: async (id: number) => {
      const answer = await send<{ url?: unknown }>('POST', `/client-portal/billing/invoices/${id}/pay`, {}, 'Could not start payment.');
      const address = followableAddress(answer?.url, apiBase());
      if (!address) throw new Error(translate('Could not start payment.'));
      pageNavigation.assign(address);
    },
  });
  return (
    <Stack gap="md" maw={720}>
      <Title order={1} size="h2">
        {translate('Billing')}
      </Title>
      {params.get('paid') === '1' && (
        <Alert color="teal" variant="light">
          {translate('Payment received. Thank you!')}
        </Alert>
      )}
      {billing.isPending && <Loader aria-label={translate('Loading…')} />}
      {billing.isError && (
        <LoadFailed message={failureText(billing.error, translate('Unable to load billing.'))} onRetry={() => void billing.refetch()} />
      )}
      {billing.data && (
        <>
          <Paper withBorder radius="md" p="md">
            <Text size="sm" c="dimmed">
              {translate('Balance')}
            </Text>
            <Text fw={700} size="xl">
              {formatCents(billing.data.balance_cents)}
            </Text>
          </Paper>
          {billing.data.invoices.length === 0 && (
            <Text size="sm" c="dimmed" data-testid="billing-empty">
              {translate('No invoices yet')}
            </Text>
          )}
          {billing.data.invoices.map((invoice) => (
            <Paper key={invoice.id} withBorder radius="md" p="md">
              <Group justify="space-between">
                <div>
                  <Text fw={600}>{invoice.number ?? `#${invoice.id}`}</Text>
                  <Badge variant="light">{invoice.status}</Badge>
                </div>
                <Group gap="xs">
                  <Text fw={600}>{formatCents(invoice.amount_cents)}</Text>
                  {billing.data.online_payment && ['open', 'failed'].includes(invoice.status) && (
                    <Button size="xs" loading={pay.isPending && pay.variables === invoice.id} onClick={() => pay.mutate(invoice.id)}>
                      {translate('Pay now')}
                    </Button>
                  )}
                </Group>
              </Group>
            </Paper>
          ))}
          {pay.isError && (
            <Text size="sm" c="red" role="alert">
              {failureText(pay.error, translate('Could not start payment.'))}
            </Text>
          )}
        </>
      )}
    </Stack>
  );
}

/** "/client/receipts": paid invoices. */
export function ClientReceipts() {
  const list = useQuery({
    queryKey: keys.receipts,
    queryFn: ({ signal }) =>
      get<{ receipts: { id: number; paid_at: string; method: string; invoice_number: string }[] }>(
        '/client-portal/receipts',
        'Unable to load receipts.',
        signal,
      ),
  });
  return (
    <Stack gap="md" maw={720}>
      <Title order={1} size="h2">
        {translate('Receipts')}
      </Title>
      {list.isPending && <Loader aria-label={translate('Loading…')} />}
      {list.isError && (
        <LoadFailed message={failureText(list.error, translate('Unable to load receipts.'))} onRetry={() => void list.refetch()} />
      )}
      {list.data?.receipts.length === 0 && (
        <Text size="sm" c="dimmed">
          {translate('No receipts yet')}
        </Text>
      )}
      {list.data?.receipts.map((r) => (
        <Text key={r.id} size="sm">
          {formatInstant(r.paid_at)} · {r.method} · {r.invoice_number}
        </Text>
      ))}
    </Stack>
  );
}
