import { AppShell, Badge, Burger, Button, Group, Image, NavLink, ScrollArea, Text } from '@mantine/core';
import { useDisclosure } from '@mantine/hooks';
import { useEffect, type ReactNode } from 'react';
import { Link, useLocation, useNavigate } from 'react-router';
import { useClientAuth } from '../../core/auth/ClientAuthProvider';
import { translate } from '../../core/i18n';
import { PORTAL_SECTIONS } from './sections';

/** The portal around its pages: the menu of sections, who is signed in, and the way out. */
export function ClientFrame({ children }: { children: ReactNode }) {
  const { client, logout } = useClientAuth();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [opened, { toggle, close }] = useDisclosure(false);
  useEffect(close, [pathname, close]);
  const signOut = async () => {
    await logout();
    void navigate('/client/login', { replace: true });
  };
  return (
    <AppShell header={{ height: 56 }} navbar={{ width: 220, breakpoint: 'sm', collapsed: { mobile: !opened } }} padding="lg">
      <AppShell.Header>
        <Group h="100%" px="md" justify="space-between" wrap="nowrap">
          <Group gap="xs" wrap="nowrap">
            <Burger opened={opened} onClick={toggle} hiddenFrom="sm" size="sm" aria-label={translate('Menu')} />
            <Image src="/favicon.svg" alt="" w={24} h={24} />
            <Text fw={700}>Nuvo</Text>
            <Badge variant="light" size="sm">
              {translate('Client portal')}
            </Badge>
          </Group>
          <Group gap="sm" wrap="nowrap">
            <Text size="sm" c="dimmed" visibleFrom="sm" data-testid="portal-signed-in">
              {client?.full_name || client?.email}
            </Text>
            <Button size="compact-sm" variant="default" onClick={() => void signOut()}>
              {translate('Sign out')}
            </Button>
          </Group>
        </Group>
      </AppShell.Header>
      <AppShell.Navbar p="sm" aria-label={translate('Portal navigation')}>
        <ScrollArea>
          {PORTAL_SECTIONS.map((section) => (
            <NavLink
              key={section.path}
              component={Link}
              to={section.path}
              label={translate(section.label)}
              active={pathname === section.path}
            />
          ))}
        </ScrollArea>
      </AppShell.Navbar>
      <AppShell.Main>{children}</AppShell.Main>
    </AppShell>
  );
}

export default ClientFrame;
