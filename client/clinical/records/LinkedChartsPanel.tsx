import { Alert, Anchor, Button, Group, Select, Stack, Text, TextInput } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { displayName } from '../../core/lib/displayName';
import { useDialogs } from '../../core/lib/dialogs';
import type { ChartPanelProps } from '../chart';
import { fetchPatients, patientKeys } from '../patients';
import { send, type LinkedChart, type PortalGrant } from './api';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';

const ROLES: [string, string][] = [
  ['guardian', phrase('Guardian')],
  ['payer', phrase('Pays the bill')],
  ['consent_signer', phrase('Signs consent')],
];

/** Charts of a couple or family linked to this one, who holds which role, and who shares this chart in the portal. */
export function LinkedChartsPanel({ patient }: ChartPanelProps) {
  const { query, act, busy } = usePanelData<{ relationships: LinkedChart[]; types: Record<string, string> }>(
    patient.id,
    'relationships',
    `/patients/${patient.id}/relationships`,
  );
  const caseload = useQuery({
    queryKey: patientKeys.list('active', ''),
    queryFn: ({ signal }) => fetchPatients('active', '', signal),
    retry: false,
  });
  const { confirm, dialogs } = useDialogs();
  const [linking, setLinking] = useState(false);
  const [draft, setDraft] = useState({ other: '', type: 'partner', note: '' });
  const [error, setError] = useState<string | null>(null);
  const path = `/patients/${patient.id}/relationships`;
  const links = query.data?.relationships ?? [];
  const linked = new Set(links.map((link) => link.other_patient_id));
  const choices = (caseload.data ?? [])
    .filter((row) => row.id !== patient.id && !linked.has(row.id))
    .map((row) => ({ value: String(row.id), label: displayName(row) }));

  const link = async () => {
    const body = { other_patient_id: Number(draft.other), relationship_type: draft.type, note: draft.note };
    const failed = await act(() => send('POST', path, body, phrase('Could not link the chart')), phrase('Could not link the chart'));
    setError(failed);
    if (!failed) {
      setLinking(false);
      setDraft({ other: '', type: 'partner', note: '' });
    }
  };
  const setRole = async (item: LinkedChart, role: string, value: string) =>
    setError(
      await act(
        () => send('PATCH', `${path}/${item.id}`, { roles: { [role]: value === 'none' ? null : value } }, phrase('Could not update roles')),
        phrase('Could not update roles'),
      ),
    );
  const unlink = async (item: LinkedChart) => {
    if (
      !(await confirm({
        title: translate('Unlink'),
        message: translate('Unlink {name} from this chart?', { name: item.display_name }),
        danger: true,
      }))
    )
      return;
    setError(await act(() => send('DELETE', `${path}/${item.id}`, undefined, phrase('Delete failed')), phrase('Delete failed')));
  };

  return (
    <PanelCard
      title={translate('Care Unit')}
      subtitle={translate('Linked charts of a couple or family, and who holds which role.')}
      count={links.length}
      testId="linked-charts-panel"
      state={query}
      actions={
        !linking && (
          <Button size="xs" variant="light" onClick={() => setLinking(true)}>
            {translate('Link a chart')}
          </Button>
        )
      }
    >
      {dialogs}
      {linking && (
        <Stack gap="xs">
          <Group grow>
            <Select
              label={translate('Client')}
              searchable
              data={choices}
              value={draft.other || null}
              onChange={(v) => setDraft({ ...draft, other: v ?? '' })}
              nothingFoundMessage={translate('No other clients')}
            />
            <Select
              label={translate('Relationship')}
              data={Object.entries(query.data?.types ?? {}).map(([value, label]) => ({ value, label: translate(label) }))}
              value={draft.type}
              allowDeselect={false}
              onChange={(v) => setDraft({ ...draft, type: v ?? 'partner' })}
            />
          </Group>
          <TextInput label={translate('Note')} value={draft.note} onChange={(e) => setDraft({ ...draft, note: e.currentTarget.value })} />
          <Group gap="xs">
            <Button size="xs" loading={busy} disabled={!draft.other} onClick={() => void link()}>
              {translate('Link')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setLinking(false)}>
              {translate('Cancel')}
            </Button>
          </Group>
        </Stack>
      )}
      <ActionError message={error} />
      {links.length === 0 && !linking && <EmptyLine>{translate('No linked charts.')}</EmptyLine>}
      {links.map((item) => (
        <Stack key={item.id} gap={6} data-testid="linked-chart-row">
          <Group justify="space-between" wrap="nowrap">
            <div>
              <Anchor component={Link} to={`/patients/${item.other_patient_id}`} size="sm" fw={600}>
                {item.display_name}
              </Anchor>
              <Text size="xs" c="dimmed">
                {[translate(item.relationship_label), item.client_id, item.note].filter(Boolean).join(' · ')}
              </Text>
            </div>
            <Button size="compact-xs" variant="subtle" color="red" onClick={() => void unlink(item)}>
              {translate('Unlink')}
            </Button>
          </Group>
          <Group gap="xs" grow>
            {ROLES.map(([role, label]) => (
              <Select
                key={role}
                size="xs"
                label={translate(label)}
                data={[
                  { value: 'none', label: translate('Nobody') },
                  { value: 'self', label: translate('This client') },
                  { value: 'other', label: item.display_name },
                ]}
                value={item.roles[role] ?? 'none'}
                allowDeselect={false}
                onChange={(value) => value && void setRole(item, role, value)}
              />
            ))}
          </Group>
        </Stack>
      ))}
      <PortalAccess patientId={patient.id} />
    </PanelCard>
  );
}

/** Another portal login (a parent) that may open this chart; a client now of age is flagged for review. */
function PortalAccess({ patientId }: { patientId: number }) {
  const { query, act, busy } = usePanelData<{
    grants: PortalGrant[];
    candidates: PortalGrant[];
    needs_review: boolean;
    age_unknown?: boolean;
  }>(patientId, 'portal-access', `/patients/${patientId}/portal-access`);
  const [choice, setChoice] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const path = `/patients/${patientId}/portal-access`;
  const grants = query.data?.grants ?? [];
  const share = async () => {
    const failed = await act(
      () => send('POST', path, { account_id: Number(choice) }, phrase('Could not share portal access')),
      phrase('Could not share portal access'),
    );
    setError(failed);
    if (!failed) setChoice(null);
  };
  const revoke = async (grant: PortalGrant) =>
    setError(await act(() => send('DELETE', `${path}/${grant.account_id}`, undefined, phrase('Delete failed')), phrase('Delete failed')));
  return (
    <Stack gap={6} data-testid="portal-access">
      <Text size="sm" fw={600}>
        {translate('Guardian portal access')}
      </Text>
      {query.isPending && <EmptyLine>{translate('Loading…')}</EmptyLine>}
      {query.data?.needs_review && (
        <Alert color="yellow" variant="light" data-testid="portal-access-review">
          {grants.find((g) => g.review_reason)?.review_reason}
        </Alert>
      )}
      {query.data?.age_unknown && (
        <Text size="xs" c="orange" data-testid="portal-access-age-unknown">
          {translate('No date of birth on the chart, so this access cannot be checked against the client’s age.')}
        </Text>
      )}
      {query.isSuccess && grants.length === 0 && <EmptyLine>{translate('No other portal login can open this chart.')}</EmptyLine>}
      {grants.map((grant) => (
        <Group key={grant.account_id} justify="space-between" wrap="nowrap">
          <Text size="sm">
            {grant.display_name}{' '}
            <Text span size="xs" c="dimmed">
              {grant.email}
            </Text>
          </Text>
          <Button size="compact-xs" variant="subtle" color="red" onClick={() => void revoke(grant)}>
            {translate('Revoke')}
          </Button>
        </Group>
      ))}
      {(query.data?.candidates.length ?? 0) > 0 && (
        <Group gap="xs" align="flex-end">
          <Select
            size="xs"
            aria-label={translate('Portal login')}
            placeholder={translate('Share with…')}
            data={(query.data?.candidates ?? []).map((c) => ({
              value: String(c.account_id),
              label: `${c.display_name}${c.home_display_name ? ` (${c.home_display_name})` : ''}`,
            }))}
            value={choice}
            onChange={setChoice}
          />
          <Button size="xs" variant="light" disabled={!choice} loading={busy} onClick={() => void share()}>
            {translate('Share')}
          </Button>
        </Group>
      )}
      <ActionError message={error} />
    </Stack>
  );
}

export default LinkedChartsPanel;
