import { Alert, Anchor, List, Text } from '@mantine/core';
import { translate } from '../../core/i18n';

/** Help a person can act on now (United States numbers). */
export function CrisisResources() {
  return (
    <Alert color="red" variant="light" title={translate('If you may be in immediate danger')} data-testid="crisis-resources">
      <List spacing="xs">
        <List.Item>
          <Text fw={600} span>
            <Anchor href="tel:988" c="inherit" fw={700} underline="always">
              {translate('Call or text 988')}
            </Anchor>
          </Text>{' '}
          {translate('Suicide & Crisis Lifeline')}
        </List.Item>
        <List.Item>
          <Anchor href="sms:741741?&body=HOME" c="inherit" fw={700} underline="always">
            {translate('Text HOME to 741741')}
          </Anchor>
        </List.Item>
        <List.Item>
          <Text fw={600} span>
            <Anchor href="tel:911" c="inherit" fw={700} underline="always">
              {translate('Call 911')}
            </Anchor>
          </Text>{' '}
          {translate('For emergencies')}
        </List.Item>
      </List>
    </Alert>
  );
}
