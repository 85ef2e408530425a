import { Anchor, Group, Text } from '@mantine/core';
import { Link } from 'react-router';
import { t, translate } from '../../i18n';

/** The three sign-in doors. The desktop design is narrower and calls the client's door "Client". */
export function DoorLinks({ desktop }: { desktop: boolean }) {
  return (
    <nav aria-label={t('auth.choose_door')}>
      <Text size="xs" c="dimmed" ta="center" mb={4}>
        {t('auth.choose_door')}
      </Text>
      <Group justify="center" gap="md">
        <Anchor component={Link} to="/login" size="sm">
          {t('auth.continue_clinician')}
        </Anchor>
        <Anchor component={Link} to="/staff/login" size="sm">
          {t('auth.continue_staff')}
        </Anchor>
        <Anchor component={Link} to="/client/login" size="sm">
          {desktop ? translate('Client') : t('auth.continue_client')}
        </Anchor>
      </Group>
    </nav>
  );
}
