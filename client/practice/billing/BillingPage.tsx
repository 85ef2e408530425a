import { Alert, Loader, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { useEffect, useRef } from 'react';
import { useSearchParams } from 'react-router';
import { translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { postBilling } from './api';
import { statusFilterOf } from './billing.logic';
import { ConnectCard } from './ConnectCard';
import { DocumentsCard } from './DocumentsCard';
import { IdentityCard } from './IdentityCard';
import { InvoiceForm } from './InvoiceForm';
import { InvoiceList } from './InvoiceList';
import { LateCancelCard } from './LateCancelCard';
import { PlansCard } from './PlansCard';
import { PolicyCard } from './PolicyCard';
import { type BillingState, useBilling } from './useBilling';

/** What both layouts read from the address: the links other pages make to this one. */
export function useBillingQuery(state: BillingState) {
  const [params] = useSearchParams();
  const client = Number(params.get('client'));
  const session = Number(params.get('session'));
  const connect = params.get('connect');
  const refreshed = useRef(false);
  // Back from the platform's onboarding: read the account's state again once.
  useEffect(() => {
    if ((connect === 'return' || connect === 'refresh') && !refreshed.current) {
      refreshed.current = true;
      void state.run(
        () => postBilling('/connect/refresh', {}, 'Could not refresh Stripe status'),
        () => null,
      );
    }
  }, [connect, state]);
  return {
    client: Number.isSafeInteger(client) && client > 0 ? client : null,
    status: statusFilterOf(params.get('status')),
    superbill: params.get('superbill') === '1',
    session: Number.isSafeInteger(session) && session > 0 ? session : null,
    lateCancel: params.get('late_cancel'),
  };
}

export function BillingNotice({ state }: { state: BillingState }) {
  if (!state.notice) return null;
  return (
    <Alert
      color={state.notice.tone === 'ok' ? 'teal' : 'red'}
      withCloseButton
      onClose={() => state.setNotice(null)}
      role="status"
      data-testid="billing-notice"
    >
      {state.notice.text}
    </Alert>
  );
}

export default function BillingPage() {
  const state = useBilling();
  const query = useBillingQuery(state);
  const today = state.invoices.data?.today;
  return (
    <Stack gap="md" p="md" maw={1180} mx="auto">
      <div>
        <Title order={2}>{translate('Billing')}</Title>
        <Text c="dimmed" size="sm">
          {translate('Payment requests, superbills and payment plans. Nothing is charged or sent without your click.')}
        </Text>
      </div>
      <BillingNotice state={state} />
      {state.status.isPending && <Loader size="sm" />}
      {state.status.isError && <LoadFailed message={state.status.error.message} onRetry={() => void state.status.refetch()} />}
      {query.lateCancel && <LateCancelCard state={state} client={query.client} appointment={query.lateCancel} />}
      <ConnectCard state={state} />
      {state.eligible && <InvoiceForm state={state} initialClient={query.client} fromSession={query.session} />}
      <InvoiceList state={state} initialStatus={query.status} />
      {today && <DocumentsCard state={state} initialClient={query.client} today={today} openTab="superbills" />}
      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="md">
        <PolicyCard state={state} clientForFee={query.client} />
        <Stack gap="md">
          <PlansCard state={state} />
          <IdentityCard state={state} />
        </Stack>
      </SimpleGrid>
    </Stack>
  );
}
