import { Anchor, Badge, Group, Paper, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { useClientAuth } from '../../core/auth/ClientAuthProvider';
import { translate } from '../../core/i18n';
import { fetchCheckins, portalKeys } from './api';
import { isOpen } from './checkins.logic';
import { PORTAL_SECTIONS } from './sections';
import { WaitingCheckin } from './WaitingCheckin';

/** One card per check-in the clinician is waiting for; it opens straight into the questions. */
function CheckinCards() {
  const list = useQuery({ queryKey: portalKeys.checkins, queryFn: ({ signal }) => fetchCheckins(signal) });
  const open = (list.data?.assessments ?? []).filter((checkin) => isOpen(checkin));
  return open.map((checkin) => (
    <WaitingCheckin
      key={checkin.token}
      checkin={checkin}
      title={translate('Check-in waiting: {name}', { name: checkin.name })}
      action={translate('Start check-in')}
      testId="home-checkin-card"
    />
  ));
}

/** "/client/home": a greeting and the portal's sections, saying plainly which ones are ready. */
export function ClientHome() {
  const { client } = useClientAuth();
  const name = client?.full_name?.trim();
  const sections = PORTAL_SECTIONS.filter((s) => s.path !== '/client/home');
  return (
    <Stack gap="lg" maw={960}>
      <div>
        <Title order={1} size="h2">
          {name ? translate('Welcome, {name}', { name }) : translate('Your portal')}
        </Title>
        <Text c="dimmed" size="sm">
          {translate('Your therapist shares messages, check-ins, documents and appointments with you here.')}
        </Text>
      </div>
      <CheckinCards />
      <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }} spacing="sm">
        {sections.map((section) => (
          <Paper key={section.path} withBorder radius="md" p="md">
            <Group justify="space-between" wrap="nowrap">
              <Anchor component={Link} to={section.path} fw={600}>
                {translate(section.label)}
              </Anchor>
              {!section.ready && (
                <Badge variant="light" color="gray">
                  {translate('Coming')}
                </Badge>
              )}
            </Group>
          </Paper>
        ))}
      </SimpleGrid>
    </Stack>
  );
}

export default ClientHome;
