import { ActionIcon, Button, Card, Checkbox, Group, Select, SimpleGrid, Stack, Text, TextInput, Title } from '@mantine/core';
import { IconTrash } from '@tabler/icons-react';
import { useEffect, useState } from 'react';
import { translate } from '../../core/i18n';
import { formatMoney } from '../../core/lib/money';
import { billingAction, deleteService, postBilling } from './api';
import type { BillingState } from './useBilling';

const dollarsOf = (cents: number | null | undefined) => (typeof cents === 'number' ? (cents / 100).toFixed(2) : '');

/** Policy defaults, the rate card and the missed-appointment fee. */
export function PolicyCard({ state, clientForFee }: { state: BillingState; clientForFee: number | null }) {
  const { status, services, clients, busy, run } = state;
  const settings = status.data?.settings;
  const [rate, setRate] = useState('');
  const [fee, setFee] = useState('');
  const [hours, setHours] = useState('24');
  const [cardOnFile, setCardOnFile] = useState(true);
  const [autopay, setAutopay] = useState(false);
  const [serviceName, setServiceName] = useState('');
  const [serviceRate, setServiceRate] = useState('');
  const [serviceCpt, setServiceCpt] = useState('');
  const [feeClient, setFeeClient] = useState<string | null>(clientForFee ? String(clientForFee) : null);
  useEffect(() => {
    if (!settings) return;
    setRate(dollarsOf(settings.default_rate_cents));
    setFee(dollarsOf(settings.no_show_fee_cents));
    setHours(String(settings.cancellation_notice_hours || 24));
    setCardOnFile(settings.card_on_file_enabled !== false);
    setAutopay(settings.autopay_enabled === true);
  }, [settings]);

  const save = () =>
    run(
      () =>
        postBilling(
          '/settings',
          {
            default_rate_dollars: rate.trim() || null,
            no_show_fee_dollars: fee.trim() || null,
            cancellation_notice_hours: Number(hours),
            card_on_file_enabled: cardOnFile,
            autopay_enabled: autopay,
          },
          'Could not save client billing settings',
        ),
      () => translate('Saved.'),
    );
  const addService = () =>
    run(
      () => postBilling('/services', { name: serviceName, rate_dollars: serviceRate, cpt_code: serviceCpt }, 'Could not add service'),
      () => {
        setServiceName('');
        setServiceRate('');
        setServiceCpt('');
        return null;
      },
    );
  const noShow = () =>
    run(
      () =>
        billingAction<{ invoice_number: string }>('/no-show-fee', { patient_id: Number(feeClient) }, 'Could not charge the no-show fee'),
      (answer) => `${translate('No-show fee invoice')} ${answer.invoice_number} ${translate('created.')}`,
    );

  return (
    <Card withBorder radius="md" p="md">
      <Title order={4} mb="sm">
        {translate('Rates and policy')}
      </Title>
      <Stack gap="sm">
        <SimpleGrid cols={{ base: 1, sm: 3 }} spacing="sm">
          <TextInput
            label={translate('Session rate ($)')}
            value={rate}
            onChange={(e) => setRate(e.currentTarget.value)}
            inputMode="decimal"
          />
          <TextInput label={translate('No-show fee ($)')} value={fee} onChange={(e) => setFee(e.currentTarget.value)} inputMode="decimal" />
          <Select
            label={translate('Cancellation notice')}
            data={['12', '24', '36', '48', '72'].map((h) => ({ value: h, label: translate('{n} hours', { n: h }) }))}
            value={hours}
            onChange={(value) => setHours(value ?? '24')}
            allowDeselect={false}
          />
        </SimpleGrid>
        <Text size="xs" c="dimmed">
          {translate('Cancel inside this window and Nuvo offers to bill the fee. It never charges on its own.')}
        </Text>
        <Group>
          <Checkbox label={translate('Card on file')} checked={cardOnFile} onChange={(e) => setCardOnFile(e.currentTarget.checked)} />
          <Checkbox label={translate('Autopay')} checked={autopay} onChange={(e) => setAutopay(e.currentTarget.checked)} />
          <Button size="xs" ml="auto" onClick={save} disabled={busy}>
            {translate('Save policy')}
          </Button>
        </Group>
        {settings?.no_show_fee_cents ? (
          <Group gap="xs" align="end">
            <Select
              label={translate('Client')}
              data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
              value={feeClient}
              onChange={setFeeClient}
              searchable
              w={220}
            />
            <Button size="xs" variant="light" color="orange" onClick={noShow} disabled={busy || !feeClient}>
              {translate('Charge no-show fee')} ({formatMoney(settings.no_show_fee_cents)})
            </Button>
          </Group>
        ) : null}
        <Text fw={600} size="sm" mt="xs">
          {translate('Rate card')}
        </Text>
        {(services.data ?? []).map((service) => (
          <Group key={service.id} justify="space-between" gap="xs">
            <Text size="sm">
              {service.name}{' '}
              {service.cpt_code && (
                <Text span c="dimmed">
                  · {service.cpt_code}
                </Text>
              )}
            </Text>
            <Group gap={4}>
              <Text size="sm" fw={600}>
                {formatMoney(service.rate_cents)}
              </Text>
              <ActionIcon
                variant="subtle"
                color="gray"
                aria-label={translate('Remove')}
                disabled={busy}
                onClick={() =>
                  void run(
                    () => deleteService(service.id),
                    () => null,
                  )
                }
              >
                <IconTrash size={14} />
              </ActionIcon>
            </Group>
          </Group>
        ))}
        <Group gap="xs" align="end" wrap="nowrap">
          <TextInput
            label={translate('Service')}
            value={serviceName}
            onChange={(e) => setServiceName(e.currentTarget.value)}
            style={{ flex: 3 }}
          />
          <TextInput
            label={translate('Rate ($)')}
            value={serviceRate}
            onChange={(e) => setServiceRate(e.currentTarget.value)}
            style={{ flex: 1.2 }}
            inputMode="decimal"
          />
          <TextInput
            label={translate('CPT')}
            value={serviceCpt}
            onChange={(e) => setServiceCpt(e.currentTarget.value.toUpperCase())}
            style={{ flex: 1 }}
            maxLength={5}
          />
          <Button size="sm" variant="default" onClick={addService} disabled={busy || !serviceName.trim() || !serviceRate.trim()}>
            {translate('Add')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}
