import { Stack, Title } from '@mantine/core';
import { translate } from '../../core/i18n';
import { BillingNotice, useBillingQuery } from './BillingPage';
import { ConnectCard } from './ConnectCard';
import { DocumentsCard } from './DocumentsCard';
import { InvoiceForm } from './InvoiceForm';
import { InvoiceList } from './InvoiceList';
import { LateCancelCard } from './LateCancelCard';
import { PlansCard } from './PlansCard';
import { useBilling } from './useBilling';

/** The phone twin: the same state, one column, requests first. */
export default function MobileBilling() {
  const state = useBilling();
  const query = useBillingQuery(state);
  const today = state.invoices.data?.today;
  return (
    <Stack gap="sm" p="sm">
      <Title order={3}>{translate('Billing')}</Title>
      <BillingNotice state={state} />
      {query.lateCancel && <LateCancelCard state={state} client={query.client} appointment={query.lateCancel} />}
      <InvoiceList state={state} initialStatus={query.status} compact />
      {state.eligible && <InvoiceForm state={state} initialClient={query.client} fromSession={query.session} />}
      <ConnectCard state={state} />
      {today && <DocumentsCard state={state} initialClient={query.client} today={today} openTab="superbills" />}
      <PlansCard state={state} />
    </Stack>
  );
}
