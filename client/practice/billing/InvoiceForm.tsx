import { ActionIcon, Alert, Button, Card, Checkbox, Group, Select, SimpleGrid, Stack, Text, TextInput, Title } from '@mantine/core';
import { IconTrash } from '@tabler/icons-react';
import { useEffect, useState } from 'react';
import { translate } from '../../core/i18n';
import { formatMoney } from '../../core/lib/money';
import { billingAction } from './api';
import { type LineDraft, previewForm } from './billing.logic';
import type { BillingState } from './useBilling';

const EMPTY_LINE: LineDraft = { description: '', cpt_code: '', units: '1', rate: '' };
const dollarsOf = (cents: number | null | undefined) => (typeof cents === 'number' ? (cents / 100).toFixed(2) : '');

/** A new payment request: a saved service or an amount, optional lines, discount and card-fee pass-through. */
export function InvoiceForm({
  state,
  initialClient,
  fromSession = null,
}: {
  state: BillingState;
  initialClient: number | null;
  /** A signed note to bill: the service takes its client, date and code, and the rate card its amount. */
  fromSession?: number | null;
}) {
  const { clients, services, status, busy, run } = state;
  const settings = status.data?.settings;
  const [client, setClient] = useState<string | null>(initialClient ? String(initialClient) : null);
  const [amount, setAmount] = useState('');
  const [cpt, setCpt] = useState('');
  const [discount, setDiscount] = useState('');
  const [discountReason, setDiscountReason] = useState('');
  const [note, setNote] = useState('');
  const [coversFee, setCoversFee] = useState(false);
  const [lines, setLines] = useState<LineDraft[]>([]);
  const [session, setSession] = useState<number | null>(fromSession);

  // Empty fields take the policy's defaults once they are known.
  useEffect(() => {
    if (!settings) return;
    setCpt((current) => current || settings.default_cpt_code || '');
    setAmount((current) => current || dollarsOf(settings.default_rate_cents));
  }, [settings]);

  const preview = previewForm({ amount, discount, coversFee, lines });
  const submit = () =>
    run(
      () =>
        billingAction<{ invoice_number: string }>(
          '/invoices',
          {
            patient_id: client ? Number(client) : null,
            session_id: session,
            amount_dollars: session ? null : amount.trim() || null,
            cpt_code: session ? null : cpt.trim() || null,
            client_covers_fee: coversFee,
            discount_dollars: discount.trim() || null,
            discount_reason: discountReason.trim() || null,
            internal_note: note.trim() || null,
            line_items: lines
              .filter((line) => line.rate.trim() !== '')
              .map((line) => ({
                description: line.description,
                cpt_code: line.cpt_code,
                units: Number.parseInt(line.units, 10) || 1,
                unit_amount_dollars: line.rate.trim(),
              })),
          },
          'Could not create invoice',
        ),
      (answer) => {
        setAmount('');
        setNote('');
        setCoversFee(false);
        setDiscount('');
        setDiscountReason('');
        setLines([]);
        setSession(null);
        return `${translate('Payment request')} ${answer.invoice_number} ${translate('created.')}`;
      },
    );

  const setLine = (index: number, patch: Partial<LineDraft>) =>
    setLines((current) => current.map((line, i) => (i === index ? { ...line, ...patch } : line)));

  return (
    <Card withBorder radius="md" p="md">
      <Title order={4} mb="sm">
        {translate('New payment request')}
      </Title>
      <Stack gap="sm">
        {session !== null && (
          <Alert color="blue" p="xs" withCloseButton onClose={() => setSession(null)} data-testid="from-note">
            {translate('Billing the signed note: its date and service code come from the note, the amount from your rate card.')}
          </Alert>
        )}
        <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
          <Select
            label={translate('Client')}
            placeholder={translate('Unlinked client')}
            data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
            value={client}
            onChange={setClient}
            searchable
            clearable
          />
          <Select
            label={translate('Saved service')}
            placeholder={services.data?.length ? translate('Pick from your rate card') : translate('No saved services')}
            data={(services.data ?? []).map((s) => ({ value: String(s.id), label: `${s.name} · ${formatMoney(s.rate_cents)}` }))}
            value={null}
            onChange={(value) => {
              const service = services.data?.find((s) => String(s.id) === value);
              if (!service) return;
              setAmount(dollarsOf(service.rate_cents));
              if (service.cpt_code) setCpt(service.cpt_code);
            }}
          />
          <TextInput
            label={translate('Amount ($)')}
            value={amount}
            onChange={(e) => setAmount(e.currentTarget.value)}
            inputMode="decimal"
            error={preview.invalid.includes('amount') ? translate('Enter dollars and cents, like 150 or 150.00.') : undefined}
            disabled={preview.fromLines || session !== null}
          />
          <TextInput
            label={translate('CPT code')}
            value={cpt}
            onChange={(e) => setCpt(e.currentTarget.value.toUpperCase())}
            maxLength={5}
          />
          <TextInput
            label={translate('Discount ($)')}
            value={discount}
            onChange={(e) => setDiscount(e.currentTarget.value)}
            inputMode="decimal"
            error={preview.invalid.includes('discount') ? translate('Enter dollars and cents, like 150 or 150.00.') : undefined}
          />
          <TextInput
            label={translate('Discount reason')}
            value={discountReason}
            onChange={(e) => setDiscountReason(e.currentTarget.value)}
          />
        </SimpleGrid>
        {lines.map((line, index) => (
          <Group key={index} gap="xs" align="end" wrap="nowrap" data-testid="line-item">
            <TextInput
              label={translate('Description')}
              value={line.description}
              onChange={(e) => setLine(index, { description: e.currentTarget.value })}
              style={{ flex: 3 }}
            />
            <TextInput
              label={translate('CPT')}
              value={line.cpt_code}
              onChange={(e) => setLine(index, { cpt_code: e.currentTarget.value.toUpperCase() })}
              style={{ flex: 1 }}
              maxLength={5}
            />
            <TextInput
              label={translate('Units')}
              value={line.units}
              onChange={(e) => setLine(index, { units: e.currentTarget.value })}
              style={{ flex: 1 }}
              inputMode="numeric"
            />
            <TextInput
              label={translate('Rate ($)')}
              value={line.rate}
              onChange={(e) => setLine(index, { rate: e.currentTarget.value })}
              style={{ flex: 1.4 }}
              inputMode="decimal"
            />
            <ActionIcon
              variant="subtle"
              color="gray"
              mb={4}
              aria-label={translate('Remove line')}
              onClick={() => setLines((c) => c.filter((_, i) => i !== index))}
            >
              <IconTrash size={16} />
            </ActionIcon>
          </Group>
        ))}
        {preview.invalid.includes('lines') && (
          <Text size="sm" c="red">
            {translate('Enter dollars and cents, like 150 or 150.00.')}
          </Text>
        )}
        <Group justify="space-between">
          <Button size="xs" variant="subtle" onClick={() => setLines((c) => [...c, { ...EMPTY_LINE, cpt_code: cpt }])}>
            {translate('+ Add line item')}
          </Button>
          <Checkbox
            label={translate('Client covers the card processing fee')}
            checked={coversFee}
            onChange={(e) => setCoversFee(e.currentTarget.checked)}
          />
        </Group>
        <TextInput
          label={translate('Internal note')}
          description={translate('Never sent to Stripe.')}
          value={note}
          onChange={(e) => setNote(e.currentTarget.value)}
        />
        {preview.ignoredTyped !== null && (
          <Alert color="yellow" p="xs" data-testid="amount-ignored">
            {translate('The typed amount ({amount}) is ignored: the total is the sum of the line items.', {
              amount: formatMoney(preview.ignoredTyped),
            })}
          </Alert>
        )}
        <Group gap="lg" data-testid="invoice-preview">
          {preview.fromLines && preview.subtotal !== null && (
            <Text size="sm">
              {translate('Line total')}: <b>{formatMoney(preview.subtotal)}</b>
            </Text>
          )}
          {preview.owed !== null && discount.trim() !== '' && preview.subtotal !== null && preview.subtotal > 0 && (
            <Text size="sm">
              {translate('Client owes')}: <b>{formatMoney(preview.owed)}</b>
            </Text>
          )}
          {preview.gross !== null && (
            <>
              <Text size="sm">
                {translate('Client pays')}: <b>{formatMoney(preview.gross)}</b>
              </Text>
              <Text size="sm">
                {translate('Card fee')}: <b>{formatMoney(preview.surcharge)}</b>
              </Text>
              <Text size="sm">
                {translate('You keep')}: <b>{formatMoney(preview.owed)}</b>
              </Text>
            </>
          )}
        </Group>
        <Group justify="flex-end">
          <Button onClick={submit} disabled={busy || preview.invalid.length > 0 || (session === null && !preview.owed)}>
            {translate('Create payment request')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}
