import { Anchor, Badge, Button, Chip, Container, Group, Loader, Paper, Stack, Text, TextInput, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link, useParams } from 'react-router';
import { translate } from '../../../core/i18n';
import { getPublic, type PublicProfile } from './publicApi';

const CHIPS = ['Anxiety', 'Couples', 'Trauma', 'Teens', 'ADHD', 'Depression'];

export function ClinicianCard({ profile }: { profile: PublicProfile }) {
  return (
    <Paper withBorder radius="md" p="md" data-testid="directory-card">
      <Stack gap={6}>
        <Group justify="space-between" wrap="nowrap">
          <Text fw={700}>{profile.display_name}</Text>
          {profile.supervised && (
            <Badge variant="light" color="gray">
              {translate('Under supervision')}
            </Badge>
          )}
        </Group>
        {profile.headline && <Text size="sm">{profile.headline}</Text>}
        {profile.locations.length > 0 && (
          <Text size="xs" c="dimmed">
            {profile.locations.join(' · ')}
          </Text>
        )}
        <Group gap={4}>
          {profile.specialties.slice(0, 5).map((s) => (
            <Badge key={s} variant="outline" size="sm">
              {s}
            </Badge>
          ))}
        </Group>
        <Button component={Link} to={`/book/${encodeURIComponent(profile.slug)}`} size="sm" mt={4}>
          {translate('Request an appointment')}
        </Button>
      </Stack>
    </Paper>
  );
}

/** "/find-therapist": search by words, plan and state, with quick chips. */
export function TherapistDirectory() {
  const [q, setQ] = useState('');
  const [payer, setPayer] = useState('');
  const [state, setState] = useState('');
  const query = new URLSearchParams({ q: q.trim(), payer: payer.trim(), state: state.trim().toUpperCase() }).toString();
  const list = useQuery({
    queryKey: ['public', 'directory', query],
    queryFn: ({ signal }) => getPublic<{ clinicians: PublicProfile[] }>(`/public/directory?${query}`, 'Could not load the directory.', signal),
  });
  return (
    <Container size="sm" py="lg" px="md">
      <Stack gap="md">
        <Title order={1} size="h2">
          {translate('Find a therapist')}
        </Title>
        <TextInput label={translate('What would you like help with?')} value={q} maxLength={100} onChange={(e) => setQ(e.currentTarget.value)} />
        <Group grow>
          <TextInput label={translate('Insurance plan')} value={payer} maxLength={100} onChange={(e) => setPayer(e.currentTarget.value)} />
          <TextInput label={translate('State')} placeholder="OR" value={state} maxLength={2} onChange={(e) => setState(e.currentTarget.value.toUpperCase())} />
        </Group>
        <Group gap={6}>
          {CHIPS.map((chip) => (
            <Chip key={chip} size="xs" checked={q === chip} onChange={(on) => setQ(on ? chip : '')}>
              {translate(chip)}
            </Chip>
          ))}
        </Group>
        {list.isPending && <Loader aria-label={translate('Loading…')} />}
        {list.isError && (
          <Text c="red" role="alert">
            {list.error.message}
          </Text>
        )}
        {list.data?.clinicians.length === 0 && (
          <Text c="dimmed" size="sm">
            {translate('No therapists match that search yet. Try fewer words.')}
          </Text>
        )}
        {list.data?.clinicians.map((c) => (
          <ClinicianCard key={c.slug} profile={c} />
        ))}
      </Stack>
    </Container>
  );
}

/** "/p/:slug": a practice and its clinicians. */
export function PracticePage() {
  const { slug = '' } = useParams();
  const page = useQuery({
    queryKey: ['public', 'practice', slug],
    queryFn: ({ signal }) =>
      getPublic<{ practice: { name: string; mission: string; values: string[] }; clinicians: PublicProfile[] }>(
        `/public/practice/${encodeURIComponent(slug)}`,
        'This practice page is not available.',
        signal,
      ),
    retry: false,
  });
  return (
    <Container size="sm" py="lg" px="md">
      <Stack gap="md">
        {page.isPending && <Loader aria-label={translate('Loading…')} />}
        {page.isError && (
          <Text c="red" role="alert">
            {page.error.message}
          </Text>
        )}
        {page.data && (
          <>
            <Title order={1} size="h2">
              {page.data.practice.name}
            </Title>
            {page.data.practice.mission && <Text>{page.data.practice.mission}</Text>}
            {page.data.clinicians.map((c) => (
              <ClinicianCard key={c.slug} profile={c} />
            ))}
            {page.data.clinicians.length === 0 && (
              <Text c="dimmed" size="sm">
                {translate('No clinicians of this practice take requests online yet.')}
              </Text>
            )}
          </>
        )}
        <Anchor component={Link} to="/find-therapist" size="sm">
          {translate('Find a therapist')}
        </Anchor>
      </Stack>
    </Container>
  );
}
