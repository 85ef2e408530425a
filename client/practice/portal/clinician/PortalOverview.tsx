import { Alert, Anchor, Badge, Group, Loader, Paper, SimpleGrid, Stack, Switch, Text, Textarea, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { failureText, getJson, sendJson } from '../../../core/api';
import { useAuth } from '../../../core/auth/AuthProvider';
import { phrase, translate } from '../../../core/i18n';
import { formatInstant } from '../../../core/lib/dates';
import { LoadFailed } from '../../../core/ui/LoadFailed';

interface Overview {
  clients: number;
  pending_invites: number;
  claimed_portals: number;
  unread_messages: number;
  flagged_messages: { id: number; patient_id: number; content: string; created_at: string }[];
  pending_requests: number;
  pending_assessments: number;
}

type Profile = Record<string, string | boolean>;
const TEXT_FIELDS: [string, string, boolean][] = [
  ['display_name', phrase('Name shown'), false],
  ['headline', phrase('Headline'), false],
  ['specialties', phrase('Specialties (comma-separated)'), false],
  ['locations', phrase('Locations'), false],
  ['served_states', phrase('States you serve (comma-separated)'), false],
  ['intake_insurance_panels', phrase('Insurance plans you accept'), false],
  ['bio', phrase('About you'), true],
];
const SWITCHES: [string, string][] = [
  ['enabled', phrase('Booking page live')],
  ['accepting_clients', phrase('Accepting new clients')],
  ['listed_in_directory', phrase('Listed in the therapist directory')],
];

/** The clinician's public profile: text saves when it loses focus, switches at once. */
function ProfileSettings() {
  const queryClient = useQueryClient();
  const key = ['public-profile'];
  const profile = useQuery({
    queryKey: key,
    queryFn: ({ signal }) => getJson<Profile>('/public-profile', { fallback: 'Could not load your profile.', signal }),
  });
  const [draft, setDraft] = useState<Profile>({});
  const save = useMutation({
    mutationFn: (change: Profile) => sendJson<Profile>('PUT', '/public-profile', change, { fallback: 'Could not save your profile' }),
    onMutate: (change) => {
      const before = queryClient.getQueryData<Profile>(key);
      if (before) queryClient.setQueryData(key, { ...before, ...change });
      return before;
    },
    onError: (_e, _c, before) => before && queryClient.setQueryData(key, before),
    onSuccess: (answer) => queryClient.setQueryData(key, answer),
  });
  if (profile.isPending) return <Loader size="sm" aria-label={translate('Loading…')} />;
  if (profile.isError)
    return (
      <LoadFailed message={failureText(profile.error, translate('Could not load your profile.'))} onRetry={() => void profile.refetch()} />
    );
  const data = profile.data;
  return (
    <Paper withBorder radius="md" p="md" data-testid="public-profile-settings">
      <Stack gap="sm">
        <Group justify="space-between">
          <Title order={2} size="h4">
            {translate('Your booking page')}
          </Title>
          <Anchor component={Link} to={`/book/${String(data.slug)}`} size="sm">
            {`/book/${String(data.slug)}`}
          </Anchor>
        </Group>
        {SWITCHES.map(([field, label]) => (
          <Switch
            key={field}
            label={translate(label)}
            checked={Boolean(data[field])}
            onChange={(e) => save.mutate({ [field]: e.currentTarget.checked })}
          />
        ))}
        {TEXT_FIELDS.map(([field, label, long]) => {
          const props = {
            label: translate(label),
            value: String(draft[field] ?? data[field] ?? ''),
            onChange: (e: { currentTarget: { value: string } }) => {
              const value = e.currentTarget.value;
              setDraft((d) => ({ ...d, [field]: value }));
            },
            onBlur: () => {
              if (draft[field] !== undefined && draft[field] !== data[field]) save.mutate({ [field]: draft[field] as string });
            },
          };
          return long ? (
            <Textarea key={field} autosize minRows={3} maxLength={4000} {...props} />
          ) : (
            <TextInput key={field} maxLength={1000} {...props} />
          );
        })}
        {save.isError && (
          <Text size="sm" c="red" role="alert">
            {failureText(save.error, translate('Could not save your profile'))}
          </Text>
        )}
      </Stack>
    </Paper>
  );
}

function Count({ label, value }: { label: string; value: number }) {
  return (
    <Paper withBorder radius="md" p="md">
      <Text size="xs" c="dimmed">
        {translate(label)}
      </Text>
      <Text fw={700} fz={24}>
        {value}
      </Text>
    </Paper>
  );
}

/** "/portal": how the caseload uses the portal, what needs a look, and the clinician's booking page. */
export function PortalOverview() {
  const { therapist } = useAuth();
  const overview = useQuery({
    queryKey: ['portal', 'overview'],
    queryFn: ({ signal }) => getJson<Overview>('/portal/overview', { fallback: 'Could not load portal', signal }),
  });
  return (
    <Stack gap="md" maw={960}>
      <Title order={1} size="h2">
        {translate('Portal')}
      </Title>
      {therapist?.credential_type === 'trainee' && (
        <Alert variant="light">{translate('Invite-code generation stays limited to associate and licensed clinician accounts.')}</Alert>
      )}
      {overview.isPending && <Loader aria-label={translate('Loading…')} />}
      {overview.isError && (
        <LoadFailed message={failureText(overview.error, translate('Could not load portal'))} onRetry={() => void overview.refetch()} />
      )}
      {overview.data && (
        <>
          <SimpleGrid cols={{ base: 2, sm: 3, lg: 6 }} spacing="sm">
            <Count label={phrase('Clients')} value={overview.data.clients} />
            <Count label={phrase('Pending invites')} value={overview.data.pending_invites} />
            <Count label={phrase('Claimed portals')} value={overview.data.claimed_portals} />
            <Count label={phrase('Unread messages')} value={overview.data.unread_messages} />
            <Count label={phrase('Appointment requests')} value={overview.data.pending_requests} />
            <Count label={phrase('Check-ins waiting')} value={overview.data.pending_assessments} />
          </SimpleGrid>
          {overview.data.flagged_messages.length > 0 && (
            <Paper withBorder radius="md" p="md">
              <Group gap="xs" mb="xs">
                <Badge color="red">{overview.data.flagged_messages.length}</Badge>
                <Text fw={600}>{translate('Messages flagged for risk')}</Text>
              </Group>
              {overview.data.flagged_messages.map((m) => (
                <Group key={m.id} justify="space-between" wrap="nowrap">
                  <Text size="sm" lineClamp={1} style={{ whiteSpace: 'pre-wrap' }}>
                    {m.content}
                  </Text>
                  <Anchor component={Link} to={`/client/preview/${m.patient_id}`} size="sm">
                    {formatInstant(m.created_at)}
                  </Anchor>
                </Group>
              ))}
            </Paper>
          )}
        </>
      )}
      <ProfileSettings />
    </Stack>
  );
}

export default PortalOverview;
