import { AppShell, Badge, Button, Group, Image, NavLink, Text } from '@mantine/core';
import { Link, Outlet, useLocation, useNavigate } from 'react-router';
import { useAdminAuth } from '../auth/AdminAuthProvider';
import { translate } from '../i18n';
import { PageSuspense } from '../routes/Page';
import { ADMIN_SECTIONS as SECTIONS } from './sections';

/** The platform operator's console around its pages. */
export function AdminLayout() {
  const { admin, adminLogout } = useAdminAuth();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const signOut = async () => {
    await adminLogout();
    void navigate('/admin/login', { replace: true });
  };
  return (
    <AppShell header={{ height: 56 }} navbar={{ width: 220, breakpoint: 'sm' }} padding="lg">
      <AppShell.Header>
        <Group h="100%" px="md" justify="space-between">
          <Group gap="xs">
            <Image src="/favicon.svg" alt="" w={24} h={24} />
            <Text fw={700}>Nuvo</Text>
            <Badge variant="light" color="orange" size="sm">
              {translate('Admin')}
            </Badge>
          </Group>
          <Group gap="sm">
            <Text size="sm" c="dimmed">
              {admin?.email}
            </Text>
            <Button size="compact-sm" variant="default" onClick={() => void signOut()}>
              {translate('Sign out')}
            </Button>
          </Group>
        </Group>
      </AppShell.Header>
      <AppShell.Navbar p="sm">
        {SECTIONS.map(([label, path]) => (
          <NavLink key={path} component={Link} to={path} label={translate(label)} active={pathname === path} />
        ))}
      </AppShell.Navbar>
      <AppShell.Main>
        <PageSuspense>
          <Outlet />
        </PageSuspense>
      </AppShell.Main>
    </AppShell>
  );
}

export default AdminLayout;
