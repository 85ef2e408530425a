import { ActionIcon, Alert, Badge, Button, Card, Group, Loader, Select, Stack, Text, TextInput, Title } from '@mantine/core';
import { IconTrash } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { formatCalendarDate } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { formatUsd } from '../../core/lib/money';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { billingKeys, fetchClients } from './api';
import { ClaimCard } from './ClaimCard';
import { type ClaimLineDraft, type ClaimValidation, DENIAL_CATEGORIES, linesToSend } from './claims.logic';
import { type Claim, claimKeys, deleteClaim, fetchClaims, fetchClearinghouse, fetchDenials, patchDenial, postClaims } from './claimsApi';

const EMPTY_LINE: ClaimLineDraft = { service_date: '', cpt_code: '90837', units: '1', charge: '' };

/** Insurance claims: new claims with their checklist, each claim's timeline and remittance, and the denials to work. */
export default function ClaimsPage({ compact = false }: { compact?: boolean }) {
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  const clearinghouse = useQuery({ queryKey: claimKeys.status(), queryFn: fetchClearinghouse });
  const available = clearinghouse.data?.connected === true || clearinghouse.data?.managed === true;
  const claims = useQuery({ queryKey: claimKeys.list(), queryFn: fetchClaims, enabled: available });
  const denials = useQuery({ queryKey: claimKeys.denials(), queryFn: fetchDenials, enabled: available });
  const clients = useQuery({ queryKey: billingKeys.clients(), queryFn: fetchClients, enabled: available });
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<{ tone: 'ok' | 'error'; text: string } | null>(null);
  const [validations, setValidations] = useState<Record<number, ClaimValidation | null>>({});
  const [client, setClient] = useState<string | null>(null);
  const [lines, setLines] = useState<ClaimLineDraft[]>([{ ...EMPTY_LINE }]);

  const run = async <T,>(action: () => Promise<T>, success: (result: T) => string | null) => {
    setBusy(true);
    setNotice(null);
    try {
      const result = await action();
      const text = success(result);
      if (text) setNotice({ tone: 'ok', text });
      return result;
    } catch (error) {
      setNotice({ tone: 'error', text: error instanceof Error ? error.message : translate('Something went wrong.') });
      return null;
    } finally {
      setBusy(false);
      await queryClient.invalidateQueries({ queryKey: claimKeys.all });
      await queryClient.invalidateQueries({ queryKey: billingKeys.invoices() });
    }
  };
  const setLine = (index: number, patch: Partial<ClaimLineDraft>) =>
    setLines((current) => current.map((line, i) => (i === index ? { ...line, ...patch } : line)));
  const validationOf = (claim: Claim) => (claim.id in validations ? (validations[claim.id] ?? null) : claim.validation);

  const create = () =>
    run(
      () =>
        postClaims<{ claim: Claim; validation: ClaimValidation }>(
          '/claims',
          { patient_id: Number(client), lines: linesToSend(lines) },
          'Could not create the claim',
        ),
      () => {
        setLines([{ ...EMPTY_LINE }]);
        return translate('Draft claim created.');
      },
    );
  const submit = async (claim: Claim, override: boolean) => {
    setBusy(true);
    setNotice(null);
    try {
      await postClaims(`/claims/${claim.id}/submit`, { override }, 'Submission failed');
      setValidations((v) => ({ ...v, [claim.id]: null }));
      setNotice({ tone: 'ok', text: translate('Claim submitted to the clearinghouse.') });
    } catch (error) {
      const body = (error as { body?: { validation?: ClaimValidation } }).body;
      if (body?.validation) setValidations((v) => ({ ...v, [claim.id]: body.validation ?? null }));
      setNotice({
        tone: 'error',
        text: error instanceof Error && error.message ? error.message : translate('This claim has problems to fix before submitting.'),
      });
    } finally {
      setBusy(false);
      await queryClient.invalidateQueries({ queryKey: claimKeys.all });
    }
  };
  const document = (claim: Claim, kind: 'cms1500' | 'receipt') =>
    downloadAuthenticated(
      kind === 'cms1500' ? `/claims/${claim.id}/cms1500.pdf` : `/claims/${claim.id}/receipt`,
      `${kind}-NUV${claim.id}.pdf`,
      translate('Download failed.'),
    ).then((error) => error && setNotice({ tone: 'error', text: error }));

  if (clearinghouse.isPending) return <Loader m="md" size="sm" />;
  if (clearinghouse.isError) return <LoadFailed message={clearinghouse.error.message} onRetry={() => void clearinghouse.refetch()} />;
  return (
    <Stack gap="md" p={compact ? 'sm' : 'md'} maw={1180} mx="auto">
      {dialogs}
      <div>
        <Title order={compact ? 3 : 2}>{translate('Claims')}</Title>
        <Text c="dimmed" size="sm">
          {translate('Nothing is submitted without your click.')}
        </Text>
      </div>
      {!available ? (
        <Alert color="gray">
          {translate('Insurance claims aren’t available on your account yet. Contact support if you expected access.')}
        </Alert>
      ) : (
        <>
          {notice && (
            <Alert
              color={notice.tone === 'ok' ? 'teal' : 'red'}
              withCloseButton
              onClose={() => setNotice(null)}
              role="status"
              data-testid="claims-notice"
            >
              {notice.text}
            </Alert>
          )}
          {(denials.data ?? []).length > 0 && (
            <Card withBorder radius="md" p="md" data-testid="denials-queue">
              <Title order={4} mb="xs">
                {translate('Denials to work')}
              </Title>
              <Stack gap="xs">
                {(denials.data ?? []).map((denial) => (
                  <Group key={denial.id} justify="space-between" wrap="nowrap">
                    <div>
                      <Group gap={6}>
                        <Text fw={600} size="sm">
                          {denial.patient_name}
                        </Text>
                        <Badge color="red" variant="light">
                          CARC {denial.carc_code}
                        </Badge>
                        <Badge variant="outline">{translate(DENIAL_CATEGORIES[denial.category] ?? 'Payer denial')}</Badge>
                      </Group>
                      <Text size="xs" c="dimmed">
                        {formatUsd(denial.denied_amount_cents)} · {denial.payer_name ?? denial.payer_id} · {denial.patient_control_number} ·{' '}
                        {translate('appeal by {date}', { date: formatCalendarDate(denial.appeal_deadline) })}
                      </Text>
                    </div>
                    <Group gap={4} wrap="nowrap">
                      <Button
                        size="compact-xs"
                        variant="default"
                        disabled={busy}
                        onClick={() =>
                          void run(
                            () => patchDenial(denial.id, 'written_off'),
                            () => null,
                          )
                        }
                      >
                        {translate('Mark written off')}
                      </Button>
                      <Button
                        size="compact-xs"
                        variant="default"
                        disabled={busy}
                        onClick={() =>
                          void run(
                            () => patchDenial(denial.id, 'resolved'),
                            () => null,
                          )
                        }
                      >
                        {translate('Mark resolved')}
                      </Button>
                    </Group>
                  </Group>
                ))}
              </Stack>
            </Card>
          )}
          <Card withBorder radius="md" p="md">
            <Title order={4} mb="xs">
              {translate('+ New claim')}
            </Title>
            <Stack gap="xs">
              <Select
                label={translate('Client')}
                data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
                value={client}
                onChange={setClient}
                searchable
                maw={360}
              />
              {lines.map((line, index) => (
                <Group key={index} gap="xs" align="end" wrap="nowrap">
                  <TextInput
                    type="date"
                    label={translate('Date')}
                    value={line.service_date}
                    onChange={(e) => setLine(index, { service_date: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('CPT')}
                    value={line.cpt_code}
                    maxLength={5}
                    w={90}
                    onChange={(e) => setLine(index, { cpt_code: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('Units')}
                    value={line.units}
                    w={70}
                    onChange={(e) => setLine(index, { units: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('Charge ($)')}
                    value={line.charge}
                    w={110}
                    inputMode="decimal"
                    onChange={(e) => setLine(index, { charge: e.currentTarget.value })}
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
              <Group justify="space-between">
                <Button size="xs" variant="subtle" onClick={() => setLines((c) => [...c, { ...EMPTY_LINE }])}>
                  {translate('+ Add line item')}
                </Button>
                <Button onClick={() => void create()} disabled={busy || !client}>
                  {translate('Create claim')}
                </Button>
              </Group>
            </Stack>
          </Card>
          {claims.isPending && <Loader size="sm" />}
          {claims.isError && <LoadFailed message={claims.error.message} onRetry={() => void claims.refetch()} />}
          {claims.data?.length === 0 && (
            <Text c="dimmed" size="sm" ta="center">
              {translate('No claims yet.')}
            </Text>
          )}
          {(claims.data ?? []).map((claim) => (
            <ClaimCard
              key={claim.id}
              claim={claim}
              handlers={{
                busy,
                validation: validationOf(claim),
                onSubmit: (override) => void submit(claim, override),
                onDelete: () =>
                  void confirm({
                    title: translate('Delete'),
                    message: translate('Delete this draft claim?'),
                    confirmLabel: translate('Delete'),
                    danger: true,
                  }).then(
                    (ok) =>
                      ok &&
                      run(
                        () => deleteClaim(claim.id),
                        () => null,
                      ),
                  ),
                onRefresh: () =>
                  void run(
                    () => postClaims<{ summary?: string }>(`/claims/${claim.id}/refresh-status`, {}, 'Could not refresh the status'),
                    (answer) => answer.summary || translate('Status refreshed.'),
                  ),
                onResubmit: () =>
                  void confirm({
                    title: translate('Fix & resubmit'),
                    message: translate('Create a corrected copy of this claim as a new draft? The original is kept unchanged.'),
                    confirmLabel: translate('Fix & resubmit'),
                  }).then(
                    (ok) =>
                      ok &&
                      run(
                        () => postClaims(`/claims/${claim.id}/resubmit`, {}, 'Could not create the corrected claim'),
                        () => translate('Created a corrected draft — fix it, then submit.'),
                      ),
                  ),
                onDocument: (kind) => void document(claim, kind),
              }}
            />
          ))}
        </>
      )}
    </Stack>
  );
}
