import { Alert, List, Text } from '@mantine/core';
import { translate } from '../../core/i18n';
import { PhoneNumber } from '../../core/ui/PhoneNumber';

/** Help a person can act on now (United States numbers). */
export function CrisisResources() {
  return (
    <Alert color="red" variant="light" title={translate('If you may be in immediate danger')} data-testid="crisis-resources">
      <List spacing="xs">
        <List.Item>
          <Text fw={600} span>
            <PhoneNumber number="988" label={translate('Call or text 988')} />
          </Text>{' '}
          {translate('Suicide & Crisis Lifeline')}
        </List.Item>
        <List.Item>
          <PhoneNumber number="741741" action="text" body="HOME" label={translate('Text HOME to 741741')} />
        </List.Item>
        <List.Item>
          <Text fw={600} span>
            <PhoneNumber number="911" label={translate('Call 911')} />
          </Text>{' '}
          {translate('For emergencies')}
        </List.Item>
      </List>
    </Alert>
  );
}
