import { ActionIcon, AppShell, Group, Image, Text, UnstyledButton } from '@mantine/core';
import { Link, Outlet, useLocation } from 'react-router';
import { t, translate } from '../i18n';
import { MobileReminders } from '../home/MobileReminders';
import { PageSuspense } from '../routes/Page';
import { useWorkspace } from '../routes/useWorkspace';
import { AlertBell } from './AlertBell';
import { TasksInboxSlot } from './FrameEffects';
import classes from './frame.module.css';
import { NavIcon } from './icons';
import { mobileTabs, navKey } from './nav';
import { UserMenu } from './UserMenu';
import { WorkspaceModeSwitch } from './WorkspaceModeSwitch';

const PHONE_HOMES = { clinician: '/m', admin: '/m/practice-admin' } as const;

/** The tab whose address the page sits under; the console's "Admin" tab only on its own page. */
export function activeTab(paths: string[], pathname: string): string | null {
  let best: string | null = null;
  for (const path of paths) {
    const matches = pathname === path || pathname.startsWith(`${path}/`);
    if (matches && (best === null || path.length > best.length)) best = path;
  }
  return best;
}

/** The phone workspace: a slim header, the page, and the tab bar. */
export function MobileFrame() {
  const { consoleActive } = useWorkspace();
  const { pathname } = useLocation();
  const tabs = mobileTabs(consoleActive);
  const active = activeTab(
    tabs.map((tab) => tab.path),
    pathname,
  );

  return (
    <AppShell header={{ height: 52 }} footer={{ height: 64 }} padding="md">
      <MobileReminders />
      <AppShell.Header className={classes.header}>
        <Group h="100%" px="md" justify="space-between" wrap="nowrap">
          <UnstyledButton component={Link} to={consoleActive ? '/m/practice-admin' : '/m'} aria-label={translate('Home')}>
            <Group gap={8} wrap="nowrap">
              <Image src="/favicon.svg" alt="" w={24} h={24} />
              <Text fw={700}>Nuvo</Text>
            </Group>
          </UnstyledButton>
          <Group gap="xs" wrap="nowrap">
            <TasksInboxSlot />
            <AlertBell />
            <UserMenu settingsPath="/m/settings" signInPath="/m/login" extra={<WorkspaceModeSwitch homes={PHONE_HOMES} stacked />} />
          </Group>
        </Group>
      </AppShell.Header>
      <AppShell.Main className={classes.main}>
        <PageSuspense>
          <Outlet />
        </PageSuspense>
      </AppShell.Main>
      <AppShell.Footer className={classes.tabBar} component="nav" aria-label={translate('Tabs')}>
        <Group h="100%" gap={0} wrap="nowrap" align="stretch">
          {tabs.map((tab) => {
            const label = t(navKey(tab.label), { defaultValue: tab.label });
            if (tab.primary) {
              return (
                <UnstyledButton key={tab.path} component={Link} to={tab.path} className={classes.tab} aria-label={label}>
                  <ActionIcon component="span" radius="xl" size={48} variant="filled" className={classes.recordButton}>
                    <NavIcon label={tab.label} size={22} />
                  </ActionIcon>
                </UnstyledButton>
              );
            }
            return (
              <UnstyledButton
                key={tab.path}
                component={Link}
                to={tab.path}
                className={classes.tab}
                data-active={active === tab.path || undefined}
                aria-current={active === tab.path ? 'page' : undefined}
              >
                <NavIcon label={tab.label} size={22} />
                <span>{label}</span>
              </UnstyledButton>
            );
          })}
        </Group>
      </AppShell.Footer>
    </AppShell>
  );
}
