import { NavLink, Paper, Stack, Text, Title } from '@mantine/core';
import { Link, matchPath } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { useFeatures } from '../features/registry';
import type { RouteEntry } from '../features/manifest';
import { t, translate } from '../i18n';
import { useWorkspace } from '../routes/useWorkspace';
import { NavIcon } from './icons';
import { clinicianNav, navKey } from './nav';

/** A desktop path's phone address; the caseload is "clients" there. */
function phonePath(path: string): string {
  if (path === '/patients') return '/m/clients';
  if (path === '/t/hours' || path === '/a/hours') return '/m/hours';
  if (path === '/t/exam-prep' || path === '/a/exam-prep') return '/m/exam-prep';
  if (path.startsWith('/t/')) return '/m' + path.slice(2);
  if (path === '/dashboard' || path === '/a/dashboard') return '/m/today';
  return '/m' + path;
}

const hasPhonePage = (routes: RouteEntry[], path: string) => routes.some((route) => matchPath(route.path, path) !== null);

/** "/m/more": everything the tab bar has no room for, grouped as the desktop sidebar is. */
export function MobileMore() {
  const { therapist } = useAuth();
  const { consoleActive } = useWorkspace();
  const { routes, navPaths } = useFeatures();
  const config = clinicianNav(therapist, consoleActive, navPaths);
  return (
    <Stack gap="lg" maw={560} mx="auto">
      <Title order={1} fz={24}>
        {translate('More')}
      </Title>
      <Paper withBorder radius="lg" p="xs" bg="var(--nuvo-surface)">
        <NavLink
          component={Link}
          to="/m/day-wrap"
          label={translate('Day wrap-up')}
          description={translate('Close out notes, outcomes & hours')}
          leftSection={<NavIcon label="Hours" />}
        />
      </Paper>
      {config.sections.map((section) => (
        <Stack key={section.label} gap={6}>
          <Text tt="uppercase" fz={11} fw={700} c="var(--nuvo-faint)" px="xs" style={{ letterSpacing: '0.06em' }}>
            {translate(section.label)}
          </Text>
          <Paper withBorder radius="lg" p="xs" bg="var(--nuvo-surface)">
            {section.items
              .filter((item) => hasPhonePage(routes.mobile, phonePath(item.path)))
              .map((item) => (
                <NavLink
                  key={item.label + item.path}
                  component={Link}
                  to={phonePath(item.path)}
                  label={t(navKey(item.label), { defaultValue: item.label })}
                  leftSection={<NavIcon label={item.label} />}
                />
              ))}
          </Paper>
        </Stack>
      ))}
    </Stack>
  );
}

export default MobileMore;
