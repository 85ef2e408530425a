import { Button, Group, Text } from '@mantine/core';
import { translate } from '../i18n';

interface LoadFailedProps {
  /** The sentence to show: the service's own, else the caller's fallback. */
  message: string;
  onRetry: () => void;
}

/** A list or panel that could not be read: why, on one line, with a way to ask again. */
export function LoadFailed({ message, onRetry }: LoadFailedProps) {
  return (
    <Group justify="space-between" wrap="nowrap">
      <Text size="sm" c="red" role="alert">
        {message}
      </Text>
      <Button size="xs" variant="default" onClick={onRetry} style={{ flexShrink: 0 }}>
        {translate('Try again')}
      </Button>
    </Group>
  );
}
