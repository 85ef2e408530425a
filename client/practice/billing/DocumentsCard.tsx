import { Alert, Button, Card, Group, Select, SimpleGrid, Stack, Table, Tabs, Text, TextInput, Title } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { formatMoney, parseDollars } from '../../core/lib/money';
import { postBilling } from './api';
import { IDENTITY_LABELS } from './billing.logic';
import type { BillingState } from './useBilling';

/** Superbills clients send their insurer, and Good Faith Estimates before care starts. */
export function DocumentsCard({
  state,
  initialClient,
  today,
  openTab,
}: {
  state: BillingState;
  initialClient: number | null;
  today: string;
  openTab: 'superbills' | 'estimates';
}) {
  const { status, clients, superbills, estimates, busy, run, setNotice } = state;
  const identity = status.data?.provider_identity;
  const [client, setClient] = useState<string | null>(initialClient ? String(initialClient) : null);
  const [start, setStart] = useState(`${today.substring(0, 4)}-01-01`);
  const [end, setEnd] = useState(today);
  const [sessions, setSessions] = useState('12');
  const defaultRate = status.data?.settings.default_rate_cents;
  const [rate, setRate] = useState(defaultRate ? (defaultRate / 100).toFixed(2) : '');
  const sessionCount = Number.parseInt(sessions, 10);
  const rateCents = parseDollars(rate);
  const download = (path: string, name: string, fallback: string) =>
    downloadAuthenticated(path, name, translate(fallback)).then((error) => error && setNotice({ tone: 'error', text: error }));

  const superbill = () =>
    run(
      () =>
        postBilling<{ id: number; superbill_number: string; invoice_count: number }>(
          '/superbills',
          { patient_id: Number(client), start_date: start, end_date: end },
          'Could not generate superbill',
        ),
      (answer) => {
        void download(
          `/billing/client-payments/superbills/${answer.id}/download`,
          `${answer.superbill_number}.pdf`,
          'Could not download superbill',
        );
        return `${translate('Superbill')} ${answer.superbill_number} ${translate('generated')} (${translate('{n} sessions', { n: answer.invoice_count })})`;
      },
    );
  const estimate = () =>
    run(
      () =>
        postBilling<{ id: number; gfe_number: string }>(
          '/good-faith-estimates',
          { patient_id: Number(client), estimated_sessions: sessionCount, rate_dollars: rate.trim() || null },
          'Could not generate Good Faith Estimate',
        ),
      (answer) => {
        void download(
          `/billing/client-payments/good-faith-estimates/${answer.id}/download`,
          `${answer.gfe_number}.pdf`,
          'Could not download Good Faith Estimate',
        );
        return `${translate('Good Faith Estimate')} ${answer.gfe_number} ${translate('generated.')}`;
      },
    );

  const clientPicker = (
    <Select
      label={translate('Client')}
      data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
      value={client}
      onChange={setClient}
      searchable
    />
  );

  return (
    <Card withBorder radius="md" p="md">
      <Title order={4} mb="sm">
        {translate('Superbills and estimates')}
      </Title>
      <Tabs defaultValue={openTab}>
        <Tabs.List mb="sm">
          <Tabs.Tab value="superbills">{translate('Superbills')}</Tabs.Tab>
          <Tabs.Tab value="estimates">{translate('Good Faith Estimates')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="superbills">
          <Stack gap="sm">
            {identity && !identity.complete ? (
              <Alert color="yellow" p="sm" data-testid="identity-missing">
                <Text size="sm">{translate('Complete your provider billing identity to generate superbills.')}</Text>
                <Text size="sm">
                  {translate('Still needed:')} {identity.missing_fields.map((f) => translate(IDENTITY_LABELS[f] ?? f)).join(', ')}
                </Text>
              </Alert>
            ) : (
              <SimpleGrid cols={{ base: 1, sm: 4 }} spacing="sm" style={{ alignItems: 'end' }}>
                {clientPicker}
                <TextInput type="date" label={translate('From')} value={start} onChange={(e) => setStart(e.currentTarget.value)} />
                <TextInput type="date" label={translate('To')} value={end} onChange={(e) => setEnd(e.currentTarget.value)} />
                <Button onClick={superbill} disabled={busy || !client || !start || !end}>
                  {translate('Generate superbill')}
                </Button>
              </SimpleGrid>
            )}
            {(superbills.data ?? []).length === 0 ? (
              <Text size="sm" c="dimmed">
                {translate('No superbills yet.')}
              </Text>
            ) : (
              <Table verticalSpacing={6}>
                <Table.Tbody>
                  {(superbills.data ?? []).map((bill) => (
                    <Table.Tr key={bill.id} data-testid="superbill-row">
                      <Table.Td>
                        <Text size="sm" fw={600}>
                          {bill.client_name}
                        </Text>
                        <Text size="xs" c="dimmed">
                          {bill.superbill_number} · {formatCalendarDate(bill.start_date)} – {formatCalendarDate(bill.end_date)}
                        </Text>
                      </Table.Td>
                      <Table.Td>{translate('{n} sessions', { n: bill.invoice_count })}</Table.Td>
                      <Table.Td>{formatMoney(bill.total_paid_cents)}</Table.Td>
                      <Table.Td>
                        <Text size="xs">{bill.diagnosis_codes.join(', ') || translate('Not on file')}</Text>
                      </Table.Td>
                      <Table.Td ta="right">
                        <Button
                          size="compact-xs"
                          variant="light"
                          onClick={() =>
                            void download(
                              `/billing/client-payments/superbills/${bill.id}/download`,
                              `${bill.superbill_number}.pdf`,
                              'Could not download superbill',
                            )
                          }
                        >
                          {translate('Download PDF')}
                        </Button>
                      </Table.Td>
                    </Table.Tr>
                  ))}
                </Table.Tbody>
              </Table>
            )}
          </Stack>
        </Tabs.Panel>
        <Tabs.Panel value="estimates">
          <Stack gap="sm">
            <SimpleGrid cols={{ base: 1, sm: 4 }} spacing="sm" style={{ alignItems: 'end' }}>
              {clientPicker}
              <TextInput
                label={translate('Sessions')}
                value={sessions}
                onChange={(e) => setSessions(e.currentTarget.value)}
                inputMode="numeric"
              />
              <TextInput label={translate('Rate ($)')} value={rate} onChange={(e) => setRate(e.currentTarget.value)} inputMode="decimal" />
              <Button onClick={estimate} disabled={busy || !client || !(sessionCount > 0) || rateCents === null}>
                {translate('Generate estimate')}
              </Button>
            </SimpleGrid>
            {sessionCount > 0 && rateCents !== null && (
              <Text size="sm">
                {translate('Estimated total:')} <b>{formatMoney(sessionCount * rateCents)}</b>
              </Text>
            )}
            {(estimates.data ?? []).map((gfe) => (
              <Group key={gfe.id} justify="space-between">
                <div>
                  <Text size="sm" fw={600}>
                    {gfe.client_name}
                  </Text>
                  <Text size="xs" c="dimmed">
                    {gfe.gfe_number} · {translate('{n} sessions', { n: gfe.estimated_sessions })} · {formatMoney(gfe.total_estimate_cents)}{' '}
                    · {translate('valid until {date}', { date: formatCalendarDate(gfe.valid_until) })}
                  </Text>
                </div>
                <Button
                  size="compact-xs"
                  variant="light"
                  onClick={() =>
                    void download(
                      `/billing/client-payments/good-faith-estimates/${gfe.id}/download`,
                      `${gfe.gfe_number}.pdf`,
                      'Could not download Good Faith Estimate',
                    )
                  }
                >
                  {translate('Download PDF')}
                </Button>
              </Group>
            ))}
          </Stack>
        </Tabs.Panel>
      </Tabs>
    </Card>
  );
}
