import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import { translate } from '../i18n';

/** The warning before an idle sign-out; loaded only when it is about to show. */
export function IdleWarningDialog({ seconds, onStay, onSignOut }: { seconds: number; onStay(): void; onSignOut(): void }) {
  return (
    <Modal
      opened
      onClose={onStay}
      withCloseButton={false}
      closeOnClickOutside={false}
      closeOnEscape={false}
      centered
      title={translate('Still there?')}
    >
      <Stack gap="lg">
        <Text size="sm">
          {translate('Nuvo will sign you out in ') + String(seconds) + translate(' seconds to protect client information.')}
        </Text>
        <Group justify="flex-end" gap="sm">
          <Button variant="default" onClick={onSignOut}>
            {translate('Sign out now')}
          </Button>
          <Button onClick={onStay}>{translate('Stay signed in')}</Button>
        </Group>
      </Stack>
    </Modal>
  );
}

export default IdleWarningDialog;
