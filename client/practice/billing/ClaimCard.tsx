import { Alert, Badge, Button, Card, Group, List, SimpleGrid, Stack, Stepper, Text } from '@mantine/core';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { formatUsd } from '../../core/lib/money';
import { CLAIM_STATUS_LABELS, claimButtons, type ClaimValidation, timelineOf, TIMELINE_STEPS } from './claims.logic';
import type { Claim } from './claimsApi';

/** Where the claim is: Draft, Submitted, Accepted, Paid, the failed step in red. */
export function ClaimTimeline({ claim }: { claim: Claim }) {
  const { reached, failed, lastLabel } = timelineOf(claim.status);
  const when = (status: string) => claim.events.find((e) => e.status === status)?.at;
  const stamps = [when('draft'), when('submitted'), when('accepted'), when('paid') ?? when('denied') ?? when('rejected')];
  return (
    <Stepper
      active={failed ? reached : reached + 1}
      size="xs"
      color={failed ? 'red' : 'teal'}
      data-testid="claim-timeline"
      allowNextStepsSelect={false}
    >
      {TIMELINE_STEPS.map((label, i) => (
        <Stepper.Step
          key={label}
          label={i === 3 ? translate(lastLabel) : translate(label)}
          description={stamps[i] ? formatInstant(stamps[i], { dateStyle: 'medium' }) : undefined}
          color={failed && i === reached ? 'red' : undefined}
        />
      ))}
    </Stepper>
  );
}

export function ClaimRemittance({ claim, onReceipt }: { claim: Claim; onReceipt: () => void }) {
  if (!claim.remittance_json && claim.paid_amount_cents === null) return null;
  return (
    <Card withBorder radius="sm" p="sm" bg="var(--mantine-color-gray-0)" data-testid="claim-remittance">
      <SimpleGrid cols={3} spacing="xs">
        <Amount label={translate('Insurance paid')} cents={claim.paid_amount_cents} />
        <Amount label={translate('Write-off')} cents={claim.writeoff_cents} />
        <Amount label={translate('Patient owes')} cents={claim.patient_responsibility_cents} />
      </SimpleGrid>
      <Group justify="space-between" mt={6}>
        {claim.patient_invoice_id ? (
          <Text size="xs" c="dimmed">
            {translate('Patient balance was added to Billing and the client portal.')}
          </Text>
        ) : (
          <span />
        )}
        {Boolean(claim.remittance_json) && (
          <Button size="compact-xs" variant="light" onClick={onReceipt}>
            {translate('Receipt PDF')}
          </Button>
        )}
      </Group>
    </Card>
  );
}

function Amount({ label, cents }: { label: string; cents: number | null }) {
  return (
    <div>
      <Text size="xs" c="dimmed">
        {label}
      </Text>
      <Text fw={600}>{cents === null ? '—' : formatUsd(cents)}</Text>
    </div>
  );
}

export function ClaimChecklist({ validation }: { validation: ClaimValidation }) {
  return validation.ok ? (
    <Text size="sm" c="teal">
      {translate('Ready to submit — all required fields look good.')}
    </Text>
  ) : (
    <Alert color="yellow" p="xs" data-testid="claim-checklist">
      <Text size="sm" fw={600}>
        {translate('Fix these before submitting (payers commonly reject them):')}
      </Text>
      <List size="sm">
        {validation.problems.map((problem, i) => (
          <List.Item key={`${problem.field}-${i}`}>{problem.message}</List.Item>
        ))}
      </List>
    </Alert>
  );
}

export interface ClaimHandlers {
  busy: boolean;
  validation: ClaimValidation | null;
  onSubmit: (override: boolean) => void;
  onDelete: () => void;
  onRefresh: () => void;
  onResubmit: () => void;
  onDocument: (kind: 'cms1500' | 'receipt') => void;
}

export function ClaimCard({ claim, handlers }: { claim: Claim; handlers: ClaimHandlers }) {
  const { busy, validation } = handlers;
  const failed = claim.status === 'denied' || claim.status === 'rejected';
  return (
    <Card withBorder radius="md" p="md" data-testid="claim-row">
      <Stack gap="xs">
        <Group justify="space-between" wrap="nowrap">
          <div>
            <Group gap={6}>
              <Text fw={600}>{claim.patient_name}</Text>
              <Badge
                variant="light"
                color={claim.status === 'paid' ? 'teal' : failed ? 'red' : claim.status === 'draft' ? 'gray' : 'blue'}
                data-testid="claim-status"
              >
                {translate(CLAIM_STATUS_LABELS[claim.status])}
              </Badge>
              {claim.resubmit_of && (
                <Badge variant="outline" color="gray">
                  {translate('corrected resubmission')}
                </Badge>
              )}
            </Group>
            <Text size="xs" c="dimmed">
              NUV{claim.id} · {formatUsd(claim.total_charge_cents)} · {claim.payer_name || claim.payer_id || translate('no payer set')}
              {claim.submitted_at && ` · ${translate('sent {date}', { date: formatInstant(claim.submitted_at, { dateStyle: 'medium' }) })}`}
              {claim.paid_amount_cents !== null && ` · ${translate('paid {amount}', { amount: formatUsd(claim.paid_amount_cents) })}`}
            </Text>
            {failed && claim.last_error && (
              <Text size="sm" c="red">
                {translate(CLAIM_STATUS_LABELS[claim.status])}: {claim.last_error}
              </Text>
            )}
          </div>
          <Group gap={4} wrap="nowrap">
            {claimButtons(claim.status, validation).map((button) => {
              switch (button) {
                case 'submit':
                  return (
                    <Button key={button} size="compact-sm" disabled={busy} onClick={() => handlers.onSubmit(false)}>
                      {translate('Submit')}
                    </Button>
                  );
                case 'submit_anyway':
                  return (
                    <Button key={button} size="compact-sm" color="orange" disabled={busy} onClick={() => handlers.onSubmit(true)}>
                      {translate('Submit anyway')}
                    </Button>
                  );
                case 'delete':
                  return (
                    <Button key={button} size="compact-sm" variant="subtle" color="red" disabled={busy} onClick={handlers.onDelete}>
                      {translate('Delete')}
                    </Button>
                  );
                case 'refresh':
                  return (
                    <Button key={button} size="compact-sm" variant="light" disabled={busy} onClick={handlers.onRefresh}>
                      {translate('Refresh status')}
                    </Button>
                  );
                case 'fix_resubmit':
                  return (
                    <Button key={button} size="compact-sm" variant="light" color="orange" disabled={busy} onClick={handlers.onResubmit}>
                      {translate('Fix & resubmit')}
                    </Button>
                  );
                case 'cms1500':
                  return (
                    <Button key={button} size="compact-sm" variant="default" disabled={busy} onClick={() => handlers.onDocument('cms1500')}>
                      {translate('CMS-1500 PDF')}
                    </Button>
                  );
              }
            })}
          </Group>
        </Group>
        {validation && (claim.status === 'draft' || claim.status === 'error') && <ClaimChecklist validation={validation} />}
        {claim.status !== 'draft' && <ClaimTimeline claim={claim} />}
        <ClaimRemittance claim={claim} onReceipt={() => handlers.onDocument('receipt')} />
      </Stack>
    </Card>
  );
}
