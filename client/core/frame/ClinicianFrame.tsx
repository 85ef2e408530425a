import { ActionIcon, AppShell, Burger, Group, Image, NavLink, ScrollArea, Stack, Text } from '@mantine/core';
import { useDisclosure } from '@mantine/hooks';
import { IconArrowLeft } from '@tabler/icons-react';
import { useEffect } from 'react';
import { Link, Outlet, useLocation, useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { useFeatures } from '../features/registry';
import { t, translate } from '../i18n';
import { PageSuspense } from '../routes/Page';
import { useWorkspace } from '../routes/useWorkspace';
import { readConsoleMode, useConsoleMode } from '../routes/consoleMode';
import { modeForArrival } from '../routes/workspace.logic';
import { mayUsePracticeConsole } from '../auth/roles';
import { AlertBell } from './AlertBell';
import classes from './frame.module.css';
import { NavIcon } from './icons';
import { clinicianNav, navKey, showsBackButton, type NavConfig } from './nav';
import { areaTitle } from './titles.logic';
import { UserMenu } from './UserMenu';
import { WorkspaceModeSwitch } from './WorkspaceModeSwitch';
import { ServiceText } from '../ui/ServiceText';
import { AssistantSlot, TasksInboxSlot } from './FrameEffects';

/** The item the current page belongs to: the longest item path the address starts with. */
export function activeItemPath(config: NavConfig, pathname: string): string | null {
  let best: string | null = null;
  for (const section of config.sections) {
    for (const { path } of section.items) {
      const matches = pathname === path || pathname.startsWith(`${path}/`);
      if (matches && (best === null || path.length > best.length)) best = path;
    }
  }
  return best;
}

/** The desktop workspace: the role's sidebar, the header, and the page. */
export function ClinicianFrame() {
  const [navOpened, { toggle, close }] = useDisclosure(false);
  const { therapist } = useAuth();
  const { consoleActive } = useWorkspace();
  const { pathname } = useLocation();
  const [, setMode] = useConsoleMode(therapist?.id);
  // The sidebar and the mode switch follow the console page the owner lands on. Only on arrival:
  // the switch itself changes the mode first and the page after.
  const mayUseConsole = mayUsePracticeConsole(therapist);
  const therapistId = therapist?.id;
  useEffect(() => {
    if (modeForArrival(mayUseConsole, readConsoleMode(therapistId), pathname)) setMode('admin');
  }, [pathname, mayUseConsole, therapistId, setMode]);
  const navigate = useNavigate();
  const { navPaths, titles } = useFeatures();
  const config = clinicianNav(therapist, consoleActive, navPaths);
  const active = activeItemPath(config, pathname);
  const area = areaTitle(pathname, titles);

  // A page chosen on a narrow window closes the drawer it was chosen from.
  useEffect(close, [pathname, close]);

  return (
    <AppShell
      layout="alt"
      header={{ height: 60 }}
      navbar={{ width: 252, breakpoint: 'sm', collapsed: { mobile: !navOpened } }}
      padding={{ base: 'md', md: 'xl' }}
    >
      <AppShell.Header className={classes.header}>
        <Group h="100%" px="md" justify="space-between" wrap="nowrap">
          {/* On a narrow window the page name gives way, never the account's controls. */}
          <Group gap="xs" wrap="nowrap" style={{ flex: 1, minWidth: 0 }}>
            <Burger opened={navOpened} onClick={toggle} hiddenFrom="sm" size="sm" aria-label={translate('Menu')} />
            {showsBackButton(pathname) && (
              <ActionIcon
                variant="subtle"
                color="gray"
                size="lg"
                title={translate('Back')}
                aria-label={translate('Back')}
                onClick={() => void navigate(-1)}
              >
                <IconArrowLeft size={20} stroke={1.7} />
              </ActionIcon>
            )}
            {area && (
              <Text fw={600} c="var(--nuvo-strong-text)" lineClamp={1}>
                {translate(area)}
              </Text>
            )}
          </Group>
          <Group gap="sm" wrap="nowrap" style={{ flexShrink: 0 }}>
            <WorkspaceModeSwitch />
            <TasksInboxSlot />
            <AlertBell />
            <UserMenu settingsPath="/settings" signInPath="/login" />
          </Group>
        </Group>
      </AppShell.Header>

      <AppShell.Navbar className={classes.navbar} p="sm" aria-label={translate('Workspace navigation')}>
        <AppShell.Section px="xs" pt={4} pb="md">
          <Group gap="sm" wrap="nowrap">
            <Image src="/favicon.svg" alt="" w={32} h={32} />
            <Stack gap={0}>
              <Text fw={700} fz="lg" lh={1.2}>
                Nuvo
              </Text>
              <Text fz="xs" fw={600} c="var(--nuvo-accent-text)" lh={1.3}>
                {translate(config.header)}
              </Text>
            </Stack>
          </Group>
        </AppShell.Section>
        <AppShell.Section grow component={ScrollArea} type="scroll" mx="-xs" px="xs">
          <Stack gap="md" pb="md">
            {config.sections.map((section) => (
              <Stack key={section.label} gap={2}>
                <Text tt="uppercase" fz={11} fw={700} c="var(--nuvo-faint)" className={classes.sectionLabel}>
                  {translate(section.label)}
                </Text>
                {section.items.map((item) => (
                  <NavLink
                    key={`${item.label}${item.path}`}
                    component={Link}
                    to={item.path}
                    label={t(navKey(item.label), { defaultValue: item.label })}
                    leftSection={<NavIcon label={item.label} />}
                    active={active === item.path}
                    variant="light"
                    className={classes.navLink}
                  />
                ))}
              </Stack>
            ))}
          </Stack>
        </AppShell.Section>
        <AppShell.Section pt="sm" style={{ borderTop: '1px solid var(--nuvo-line)' }}>
          <Text size="sm" fw={600} lineClamp={1} data-testid="signed-in-name">
            <ServiceText>{therapist?.full_name || therapist?.email}</ServiceText>
          </Text>
          <Text size="xs" c="dimmed" lineClamp={1}>
            <ServiceText>{therapist?.email}</ServiceText>
          </Text>
        </AppShell.Section>
      </AppShell.Navbar>

      <AppShell.Main className={classes.main}>
        <PageSuspense>
          <Outlet />
        </PageSuspense>
      </AppShell.Main>
      <AssistantSlot />
    </AppShell>
  );
}
