import { Alert, Badge, Button, Card, Grid, Group, Loader, ScrollArea, Stack, Text, TextInput, Title, UnstyledButton } from '@mantine/core';
import { IconBrush, IconHierarchy3, IconSearch, IconShieldHeart, IconTopologyStar3 } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchPatients, patientKeys, type PatientRow } from '../patients';
import { APPS, type AppEntry, type AppId, chooserName, type ChosenClient, launchOf, matchClients } from './catalogue';

const ICONS: Record<AppId, ReactNode> = {
  genogram: <IconHierarchy3 size={22} />,
  ecomap: <IconTopologyStar3 size={22} />,
  canvas: <IconBrush size={22} />,
  'safety-plan': <IconShieldHeart size={22} />,
};

function AppCard({ app, selected, onSelect }: { app: AppEntry; selected: boolean; onSelect: () => void }) {
  return (
    <UnstyledButton onClick={onSelect} aria-pressed={selected} aria-label={translate(app.name)} data-testid={`app-${app.id}`}>
      <Card
        withBorder
        padding="md"
        radius="md"
        style={selected ? { borderColor: 'var(--mantine-primary-color-filled)', borderWidth: 2 } : undefined}
      >
        <Group justify="space-between" align="flex-start" wrap="nowrap">
          <Group gap="sm" wrap="nowrap" align="flex-start">
            <Text c="var(--mantine-primary-color-filled)">{ICONS[app.id]}</Text>
            <Stack gap={2}>
              <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
                {translate(app.category)} · {translate(app.eyebrow)}
              </Text>
              <Text fw={700}>{translate(app.name)}</Text>
            </Stack>
          </Group>
          <Badge color="teal" variant="light">
            {translate(app.status)}
          </Badge>
        </Group>
        <Text size="sm" mt="xs">
          {translate(app.description)}
        </Text>
        <Group gap={6} mt="sm">
          {app.chips.map((chip) => (
            <Badge key={chip} variant="outline" color="gray" size="sm" tt="none">
              {translate(chip)}
            </Badge>
          ))}
        </Group>
      </Card>
    </UnstyledButton>
  );
}

function ClientChooser({
  rows,
  chosen,
  onChoose,
}: {
  rows: PatientRow[];
  chosen: ChosenClient | null;
  onChoose: (client: ChosenClient | null) => void;
}) {
  const [search, setSearch] = useState('');
  if (rows.length === 0) {
    return (
      <Stack gap="xs">
        <Text fw={600}>{translate('No clients yet')}</Text>
        <Text size="sm" c="dimmed">
          {translate('You can still open these tools standalone. Add a client later when you want maps saved to a chart.')}
        </Text>
        <Button component={Link} to="/patients" variant="default" w="fit-content">
          {translate('Open Clients')}
        </Button>
      </Stack>
    );
  }
  const matches = matchClients(rows, search);
  return (
    <Stack gap="xs">
      <TextInput
        leftSection={<IconSearch size={16} />}
        placeholder={translate('Search clients')}
        aria-label={translate('Search clients')}
        value={search}
        onChange={(event) => setSearch(event.currentTarget.value)}
      />
      <ScrollArea.Autosize mah={320}>
        <Stack gap={4}>
          <UnstyledButton
            onClick={() => onChoose(null)}
            aria-pressed={chosen === null}
            p="xs"
            style={{ borderRadius: 8, background: chosen === null ? 'var(--mantine-primary-color-light)' : undefined }}
          >
            <Text fw={600} size="sm">
              {translate('Use without a client')}
            </Text>
            <Text size="xs" c="dimmed">
              {translate('Open the app as a standalone workspace.')}
            </Text>
          </UnstyledButton>
          {matches.map((row) => {
            const name = chooserName(row);
            const selected = chosen?.id === row.id;
            return (
              <UnstyledButton
                key={row.id}
                onClick={() => onChoose({ id: row.id, name })}
                aria-pressed={selected}
                p="xs"
                style={{ borderRadius: 8, background: selected ? 'var(--mantine-primary-color-light)' : undefined }}
              >
                <Text fw={600} size="sm">
                  <ServiceText>{name}</ServiceText>
                </Text>
                <Text size="xs" c="dimmed">
                  <ServiceText>{[row.client_id, row.case_type].filter(Boolean).join(' · ')}</ServiceText>
                </Text>
              </UnstyledButton>
            );
          })}
          {matches.length === 0 && (
            <Group justify="space-between" p="xs">
              <Text size="sm" c="dimmed">
                {translate('No matching clients')}
              </Text>
              <Button component={Link} to="/patients" variant="subtle" size="xs">
                {translate('Go to Patients')}
              </Button>
            </Group>
          )}
        </Stack>
      </ScrollArea.Autosize>
    </Stack>
  );
}

/** The clinical apps catalogue: choose a tool, optionally a client, and open it. */
export default function Apps() {
  const { therapist } = useAuth();
  const phone = useLocation().pathname.startsWith('/m/');
  const navigate = useNavigate();
  const [selectedId, setSelectedId] = useState<AppId>(APPS[0]?.id ?? 'genogram');
  const [chosen, setChosen] = useState<ChosenClient | null>(null);
  const caseload = useQuery({
    queryKey: patientKeys.list('active', ''),
    queryFn: ({ signal }) => fetchPatients('active', '', signal),
  });
  const app = APPS.find((entry) => entry.id === selectedId) ?? (APPS[0] as AppEntry);
  const launch = launchOf(app, chosen, phone);
  const values = { ...launch.values, app: translate(launch.values.app), client: chosen?.name ?? '' };
  const active = (caseload.data ?? []).filter((row) => !row.status || row.status === 'active');

  return (
    <Stack p="md" gap="md">
      <Stack gap={2}>
        <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
          {translate('Nuvo Apps')}
        </Text>
        <Title order={1} fz={26}>
          {translate('Apps')}
        </Title>
        <Text c="dimmed">{translate('Open a clinical tool on its own, or attach it to a client and save it to the chart.')}</Text>
      </Stack>
      <Grid gap="md">
        <Grid.Col span={{ base: 12, md: 7 }}>
          <Stack gap="sm">
            {APPS.map((entry) => (
              <AppCard key={entry.id} app={entry} selected={entry.id === app.id} onSelect={() => setSelectedId(entry.id)} />
            ))}
          </Stack>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 5 }}>
          <Stack gap="md">
            <Card withBorder padding="md" radius="md">
              <Group justify="space-between" mb="xs">
                <Stack gap={0}>
                  <Text fw={700}>{translate('Choose Client')}</Text>
                  <Text size="xs" c="dimmed">
                    {translate('Attach this app to a chart')}
                  </Text>
                </Stack>
                {caseload.data && <Badge variant="light">{translate('{n} active', { n: active.length })}</Badge>}
              </Group>
              {caseload.isPending ? (
                <Group gap="xs">
                  <Loader size="sm" />
                  <Text size="sm">{translate('Loading clients...')}</Text>
                </Group>
              ) : caseload.isError ? (
                <Alert color="red">{caseload.error.message || translate('Unable to load clients')}</Alert>
              ) : (
                <ClientChooser rows={active} chosen={chosen} onChoose={setChosen} />
              )}
            </Card>
            <Card withBorder padding="md" radius="md">
              <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
                {translate('Launch')}
              </Text>
              <Text fw={700} mt={4}>
                {translate(app.name)}
              </Text>
              <Text size="sm" mt="xs">
                {translate(launch.hint, values)}
              </Text>
              <Text size="sm" c="dimmed" mt="xs">
                {translate(app.recommendation(therapist?.credential_type))}
              </Text>
              <Button mt="md" disabled={launch.to === null} onClick={() => launch.to && navigate(launch.to)}>
                {translate(launch.label, values)}
              </Button>
            </Card>
          </Stack>
        </Grid.Col>
      </Grid>
    </Stack>
  );
}
