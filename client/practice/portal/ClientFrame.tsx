import { AppShell, Badge, Burger, Button, Group, Image, NavLink, ScrollArea, Select, Text } from '@mantine/core';
import { useDisclosure } from '@mantine/hooks';
import { IconLifebuoy } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useEffect, type ReactNode } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { ACTIVE_CHART_KEY } from '../../core/api';
import { useClientAuth } from '../../core/auth/ClientAuthProvider';
import { translate } from '../../core/i18n';
import { writeStorage } from '../../core/lib/storage';
import { get, keys, type PortalCharts } from './portalApi';
import { PORTAL_SECTIONS, type BadgeKey } from './sections';

const BADGE_CACHE_MS = 30_000;

/** Whose chart the portal is acting for; shown only to an account that sees more than one. */
function ChartSwitcher() {
  const charts = useQuery({
    queryKey: keys.charts,
    queryFn: ({ signal }) => get<PortalCharts>('/client-portal/charts', 'Could not load portal', signal),
    staleTime: 60_000,
  });
  if (!charts.data?.multi) return null;
  return (
    <Select
      size="xs"
      w={170}
      aria-label={translate('Whose portal')}
      data-testid="chart-switcher"
      allowDeselect={false}
      value={String(charts.data.active_patient_id)}
      data={charts.data.charts.map((c) => ({
        value: String(c.patient_id),
        label: c.is_home ? translate('{name} (you)', { name: c.display_name }) : c.display_name,
      }))}
      onChange={(value) => {
        if (!value) return;
        writeStorage(ACTIVE_CHART_KEY, value);
        window.location.reload();
      }}
    />
  );
}

/** The portal around its pages: the menu, whose chart, help in one tap, and the way out. */
export function ClientFrame({ children }: { children: ReactNode }) {
  const { client, logout } = useClientAuth();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [opened, { toggle, close }] = useDisclosure(false);
  useEffect(close, [pathname, close]);
  // One request for every page's badges, reused for 30 seconds.
  const badges = useQuery({
    queryKey: keys.badges,
    queryFn: ({ signal }) => get<Record<BadgeKey, number>>('/client-portal/badges', 'Could not load portal', signal),
    staleTime: BADGE_CACHE_MS,
    enabled: Boolean(client),
    retry: false,
  });
  const signOut = async () => {
    await logout();
    void navigate('/client/login', { replace: true });
  };
  return (
    <AppShell
      header={{ height: 56 }}
      navbar={client ? { width: 220, breakpoint: 'sm', collapsed: { mobile: !opened } } : undefined}
      padding="md"
    >
      <AppShell.Header>
        <Group h="100%" px="sm" justify="space-between" wrap="nowrap" gap="xs">
          <Group gap={6} wrap="nowrap">
            {client && <Burger opened={opened} onClick={toggle} hiddenFrom="sm" size="sm" aria-label={translate('Menu')} />}
            <Image src="/favicon.svg" alt="" w={22} h={22} />
            <Text fw={700} visibleFrom="xs">
              Nuvo
            </Text>
          </Group>
          <Group gap={6} wrap="nowrap">
            {client && <ChartSwitcher />}
            <Button
              component={Link}
              to="/client/resources"
              size="compact-sm"
              color="red"
              variant="light"
              leftSection={<IconLifebuoy size={16} />}
              data-testid="get-help"
            >
              {translate('Get help')}
            </Button>
            {client ? (
              <Button size="compact-sm" variant="default" onClick={() => void signOut()}>
                {translate('Sign out')}
              </Button>
            ) : (
              <Button component={Link} to="/client/login" size="compact-sm" variant="default">
                {translate('Sign in')}
              </Button>
            )}
          </Group>
        </Group>
      </AppShell.Header>
      {client && (
        <AppShell.Navbar p="sm" aria-label={translate('Portal navigation')}>
          <ScrollArea>
            <Text size="xs" c="dimmed" px="sm" pb="xs" data-testid="portal-signed-in">
              {client.full_name || client.email}
            </Text>
            {PORTAL_SECTIONS.map((section) => {
              const count = section.badge ? (badges.data?.[section.badge] ?? 0) : 0;
              return (
                <NavLink
                  key={section.path}
                  component={Link}
                  to={section.path}
                  label={translate(section.label)}
                  active={pathname === section.path}
                  rightSection={
                    count > 0 ? (
                      <Badge size="sm" circle>
                        {count}
                      </Badge>
                    ) : null
                  }
                />
              );
            })}
          </ScrollArea>
        </AppShell.Navbar>
      )}
      <AppShell.Main>{children}</AppShell.Main>
    </AppShell>
  );
}

export default ClientFrame;
