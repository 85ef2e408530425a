import { Badge, Button, Card, Group, Loader, Modal, Select, SimpleGrid, Stack, Table, Text, TextInput, Title } from '@mantine/core';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { formatMoney } from '../../core/lib/money';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { billingAction, runPastDue } from './api';
import { filterInvoices, invoiceButtons, METHOD_LABELS, OFF_PLATFORM, STATUS_LABELS } from './billing.logic';
import { Figure } from './ConnectCard';
import type { Invoice, InvoiceStatus } from './types';
import type { BillingState } from './useBilling';

const STATUS_COLORS: Record<InvoiceStatus, string> = {
  draft: 'yellow',
  open: 'blue',
  paid: 'teal',
  failed: 'red',
  void: 'gray',
  refunded: 'grape',
};

/** The payment requests: totals, filters, and each request's actions by its status. */
export function InvoiceList({
  state,
  initialStatus,
  compact = false,
}: {
  state: BillingState;
  initialStatus: InvoiceStatus | '';
  compact?: boolean;
}) {
  const { invoices, clients, busy, run, follow, eligible } = state;
  const navigate = useNavigate();
  const [status, setStatus] = useState<InvoiceStatus | ''>(initialStatus);
  const [client, setClient] = useState<string | null>(null);
  const [paying, setPaying] = useState<Invoice | null>(null);
  const [method, setMethod] = useState('cash');
  const [note, setNote] = useState('');
  const data = invoices.data;
  const rows = data ? filterInvoices(data.invoices, status, client ? Number(client) : null) : [];

  const act = (invoice: Invoice, path: string, fallback: string, success: string) =>
    run(
      () => billingAction(`/invoices/${invoice.id}/${path}`, {}, fallback),
      () => translate(success),
    );
  const payLink = (invoice: Invoice) =>
    run(
      () => billingAction<{ url: string }>(`/invoices/${invoice.id}/checkout`, {}, 'Could not create payment link'),
      () => null,
    ).then((answer) => answer && follow(answer.url, 'Could not create payment link'));
  const dispute = (invoice: Invoice) =>
    downloadAuthenticated(
      `/billing/client-payments/invoices/${invoice.id}/evidence.pdf`,
      `dispute-evidence-${invoice.invoice_number || invoice.id}.pdf`,
      translate('Could not build the dispute packet'),
    ).then((error) => error && state.setNotice({ tone: 'error', text: error }));
  const chase = () =>
    run(
      () => runPastDue(),
      (answer) => {
        if (answer.proposal?.id) {
          void navigate(`/proposals?proposal=${answer.proposal.id}`);
          return null;
        }
        return answer.message || translate('Nothing past due needs a reminder right now.');
      },
    );
  const recordPayment = async () => {
    if (!paying) return;
    const invoice = paying;
    setPaying(null);
    await run(
      () =>
        billingAction<{ payment_method: string }>(
          `/invoices/${invoice.id}/mark-paid`,
          note.trim() ? { method, note: note.trim() } : { method },
          'Could not record payment',
        ),
      (answer) => `${translate('Payment recorded')} (${translate(METHOD_LABELS[answer.payment_method] ?? 'Other')})`,
    );
    setNote('');
  };

  return (
    <Card withBorder radius="md" p="md">
      <Group justify="space-between" mb="sm">
        <Title order={4}>{translate('Payment requests')}</Title>
        {data && data.past_due_count > 0 && (
          <Button size="xs" variant="light" color="orange" onClick={chase} disabled={busy}>
            {translate('Chase past-due')} ({data.past_due_count}) →
          </Button>
        )}
      </Group>
      {invoices.isPending && <Loader size="sm" />}
      {invoices.isError && <LoadFailed message={invoices.error.message} onRetry={() => void invoices.refetch()} />}
      {data && (
        <Stack gap="sm">
          <SimpleGrid cols={{ base: 2, sm: 3 }} spacing="xs">
            <Figure label={translate('Outstanding')} value={formatMoney(data.outstanding_cents)} />
            <Figure
              label={translate('Past due')}
              value={formatMoney(data.past_due_cents)}
              color={data.past_due_count ? 'orange' : undefined}
            />
            <Figure label={translate('Past-due requests')} value={String(data.past_due_count)} />
          </SimpleGrid>
          <Group gap="xs" grow={compact}>
            <Select
              aria-label={translate('Status')}
              data={[
                { value: '', label: translate('All statuses') },
                ...Object.entries(STATUS_LABELS).map(([value, label]) => ({ value, label: translate(label) })),
              ]}
              value={status}
              onChange={(value) => setStatus((value ?? '') as InvoiceStatus | '')}
              w={compact ? undefined : 180}
              allowDeselect={false}
            />
            <Select
              aria-label={translate('Client')}
              placeholder={translate('All clients')}
              data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
              value={client}
              onChange={setClient}
              clearable
              searchable
              w={compact ? undefined : 220}
            />
          </Group>
          {rows.length === 0 ? (
            <Text size="sm" c="dimmed" py="md" ta="center">
              {translate('No payment requests match.')}
            </Text>
          ) : compact ? (
            <Stack gap="xs">
              {rows.map((invoice) => (
                <Card key={invoice.id} withBorder p="xs" radius="sm" data-testid="invoice-row">
                  <Group justify="space-between">
                    <Text fw={600} size="sm">
                      {invoice.display_name}
                    </Text>
                    <Text fw={600}>{formatMoney(invoice.amount_cents)}</Text>
                  </Group>
                  <Group gap={6}>
                    <Text size="xs" c="dimmed">
                      {invoice.invoice_number} · {formatCalendarDate(invoice.service_date)}
                    </Text>
                    <StatusBadge invoice={invoice} />
                  </Group>
                  <Actions invoice={invoice} />
                </Card>
              ))}
            </Stack>
          ) : (
            <Table.ScrollContainer minWidth={980}>
              <Table verticalSpacing="xs" striped highlightOnHover>
                <Table.Thead>
                  <Table.Tr>
                    <Table.Th>{translate('Invoice number')}</Table.Th>
                    <Table.Th>{translate('Client')}</Table.Th>
                    <Table.Th>{translate('Service date')}</Table.Th>
                    <Table.Th>{translate('Due')}</Table.Th>
                    <Table.Th ta="right">{translate('Amount')}</Table.Th>
                    <Table.Th>{translate('Status')}</Table.Th>
                    <Table.Th />
                  </Table.Tr>
                </Table.Thead>
                <Table.Tbody>
                  {rows.map((invoice) => (
                    <Table.Tr key={invoice.id} data-testid="invoice-row">
                      <Table.Td style={{ whiteSpace: 'nowrap' }}>
                        <Text size="sm" ff="monospace">
                          {invoice.invoice_number}
                        </Text>
                      </Table.Td>
                      <Table.Td>{invoice.display_name}</Table.Td>
                      <Table.Td style={{ whiteSpace: 'nowrap' }}>{formatCalendarDate(invoice.service_date)}</Table.Td>
                      <Table.Td style={{ whiteSpace: 'nowrap' }}>{formatCalendarDate(invoice.due_date)}</Table.Td>
                      <Table.Td ta="right" style={{ whiteSpace: 'nowrap' }}>
                        {formatMoney(invoice.amount_cents)}
                        {invoice.surcharge_cents > 0 && (
                          <Text size="xs" c="dimmed">
                            + {formatMoney(invoice.surcharge_cents)} {translate('card fee')}
                          </Text>
                        )}
                      </Table.Td>
                      <Table.Td style={{ whiteSpace: 'nowrap' }}>
                        <StatusBadge invoice={invoice} />
                      </Table.Td>
                      <Table.Td style={{ whiteSpace: 'nowrap' }}>
                        <Actions invoice={invoice} />
                      </Table.Td>
                    </Table.Tr>
                  ))}
                </Table.Tbody>
              </Table>
            </Table.ScrollContainer>
          )}
        </Stack>
      )}
      <Modal opened={paying !== null} onClose={() => setPaying(null)} title={translate('Record a payment made outside Stripe')} centered>
        <Stack>
          <Select
            label={translate('Method')}
            data={OFF_PLATFORM.map((value) => ({ value, label: translate(METHOD_LABELS[value] ?? value) }))}
            value={method}
            onChange={(value) => setMethod(value ?? 'cash')}
            allowDeselect={false}
          />
          <TextInput label={translate('Note (optional)')} value={note} onChange={(e) => setNote(e.currentTarget.value)} />
          <Group justify="flex-end">
            <Button variant="default" onClick={() => setPaying(null)}>
              {translate('Cancel')}
            </Button>
            <Button onClick={() => void recordPayment()}>{translate('Mark paid')}</Button>
          </Group>
        </Stack>
      </Modal>
    </Card>
  );

  function Actions({ invoice }: { invoice: Invoice }) {
    return (
      <Group gap={4} wrap="nowrap" justify="flex-end">
        {invoiceButtons(invoice.status).map((button) => {
          switch (button) {
            case 'approve':
              return (
                <Button
                  key={button}
                  size="compact-xs"
                  disabled={busy || !eligible}
                  onClick={() =>
                    void act(invoice, 'approve', 'Could not approve invoice', 'Bill approved — your client can now see and pay it.')
                  }
                >
                  {translate('Approve & send')}
                </Button>
              );
            case 'pay_link':
              return (
                <Button key={button} size="compact-xs" variant="light" disabled={busy || !eligible} onClick={() => void payLink(invoice)}>
                  {translate('Pay link')}
                </Button>
              );
            case 'mark_paid':
              return (
                <Button key={button} size="compact-xs" variant="default" disabled={busy} onClick={() => setPaying(invoice)}>
                  {translate('Mark paid')}
                </Button>
              );
            case 'void':
              return (
                <Button
                  key={button}
                  size="compact-xs"
                  variant="subtle"
                  color="red"
                  disabled={busy}
                  onClick={() => void act(invoice, 'void', 'Could not void invoice', 'Invoice voided.')}
                >
                  {translate('Void')}
                </Button>
              );
            case 'refund':
              return (
                <Button
                  key={button}
                  size="compact-xs"
                  variant="subtle"
                  color="grape"
                  disabled={busy}
                  onClick={() => void act(invoice, 'refund', 'Could not refund invoice', 'Refund issued.')}
                >
                  {translate('Refund')}
                </Button>
              );
            case 'dispute':
              return (
                <Button key={button} size="compact-xs" variant="subtle" color="gray" disabled={busy} onClick={() => void dispute(invoice)}>
                  {translate('Dispute packet')}
                </Button>
              );
          }
        })}
      </Group>
    );
  }
}

function StatusBadge({ invoice }: { invoice: Invoice }) {
  return (
    <Group gap={4} wrap="nowrap">
      <Badge
        variant="light"
        color={STATUS_COLORS[invoice.status]}
        data-testid="invoice-status"
        style={{ flexShrink: 0, overflow: 'visible' }}
        styles={{ label: { overflow: 'visible' } }}
      >
        {translate(STATUS_LABELS[invoice.status])}
      </Badge>
      {invoice.past_due && (
        <Badge variant="filled" color="orange" style={{ flexShrink: 0, overflow: 'visible' }}>
          {translate('Past due')}
        </Badge>
      )}
    </Group>
  );
}
