import { Button, Card, Group, Text, Title } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatMoney } from '../../core/lib/money';
import { billingAction } from './api';
import type { BillingState } from './useBilling';

/** Offered when a link names a cancelled appointment: bill the missed-appointment fee, or let it go. */
export function LateCancelCard({ state, client, appointment }: { state: BillingState; client: number | null; appointment: string }) {
  const [open, setOpen] = useState(true);
  const settings = state.status.data?.settings;
  if (!open || !settings) return null;
  const fee = settings.no_show_fee_cents;
  const bill = () =>
    state
      .run(
        () => billingAction('/no-show-fee', { patient_id: client, appointment_id: appointment }, 'Could not create the fee invoice'),
        () => translate('Missed-appointment fee created. Send it like any other invoice.'),
      )
      .then((answer) => answer && setOpen(false));
  return (
    <Card withBorder radius="md" p="md" data-testid="late-cancel">
      <Title order={4} mb={4}>
        {translate('Late cancellation')}
      </Title>
      <Text size="sm">
        {translate('This appointment was cancelled inside your')} {settings.cancellation_notice_hours}
        {translate('-hour window.')}{' '}
        {fee ? `${translate('Your missed-appointment fee is')} ${formatMoney(fee)}.` : translate('Set a no-show fee above to bill for it.')}
      </Text>
      <Group mt="sm" gap="xs">
        <Button size="xs" onClick={() => void bill()} disabled={!fee || !client || state.busy}>
          {translate('Bill the fee')}
        </Button>
        <Button size="xs" variant="default" onClick={() => setOpen(false)}>
          {translate('Let it go this time')}
        </Button>
      </Group>
    </Card>
  );
}
