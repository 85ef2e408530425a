import { pageNavigation } from '../api/navigation';
import { Avatar, Group, Menu, Text, UnstyledButton } from '@mantine/core';
import { IconLogout, IconSettings } from '@tabler/icons-react';
import type { ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { translate } from '../i18n';
import { plainDirection } from '../lib/bidi';
import { ServiceText } from '../ui/ServiceText';
import { pictureSource } from '../settings/picture';

export function initials(name: string): string {
  const parts = name.trim().split(/\s+/).filter(Boolean);
  return ((parts[0]?.[0] ?? '') + (parts.length > 1 ? (parts.at(-1)?.[0] ?? '') : '')).toUpperCase() || '?';
}

interface UserMenuProps {
  settingsPath: string;
  signInPath: string;
  /** Extra rows at the top of the menu, such as the workspace switch on the phone. */
  extra?: ReactNode;
  /** Show the name beside the avatar. */
  withName?: boolean;
}

/** The signed-in clinician: their name, settings, and signing out. */
export function UserMenu({ settingsPath, signInPath, extra, withName = false }: UserMenuProps) {
  const { therapist, logout } = useAuth();
  const navigate = useNavigate();
  if (!therapist) return null;
  const name = therapist.full_name || therapist.email;

  const signOut = async () => {
    await logout();
    // A full load leaves nothing of the session's data in memory.
    pageNavigation.assign(signInPath);
  };

  return (
    <Menu position="bottom-end" width={260} shadow="lg" withinPortal>
      <Menu.Target>
        <UnstyledButton aria-label={translate('Account')} data-testid="account-menu">
          <Group gap="xs" wrap="nowrap">
            <Avatar radius="xl" size={32} color="nuvo" variant="filled" src={pictureSource(therapist.avatar_url)}>
              {initials(plainDirection(name))}
            </Avatar>
            {withName && (
              <Text size="sm" fw={500} lineClamp={1} maw={160}>
                <ServiceText>{name}</ServiceText>
              </Text>
            )}
          </Group>
        </UnstyledButton>
      </Menu.Target>
      <Menu.Dropdown>
        <Menu.Label>
          <Text size="sm" fw={600} c="var(--nuvo-strong-text)" lineClamp={1}>
            <ServiceText>{name}</ServiceText>
          </Text>
          <Text size="xs" c="dimmed" lineClamp={1}>
            <ServiceText>{therapist.email}</ServiceText>
          </Text>
        </Menu.Label>
        {extra && <div style={{ padding: '4px 12px 8px' }}>{extra}</div>}
        <Menu.Divider />
        <Menu.Item leftSection={<IconSettings size={16} />} onClick={() => void navigate(settingsPath)}>
          {translate('Settings')}
        </Menu.Item>
        <Menu.Item leftSection={<IconLogout size={16} />} color="red" onClick={() => void signOut()}>
          {translate('Sign out')}
        </Menu.Item>
      </Menu.Dropdown>
    </Menu>
  );
}
