import { Alert, Button, Group } from '@mantine/core';
import type { ReactNode } from 'react';
import { translate } from '../i18n';

/**
 * The end of a form dialog: why the last try failed, a way out, and the dialog's own action. The
 * reason sits right above the buttons so it is read before trying again.
 */
export function DialogFooter({
  error,
  onCancel,
  cancelLabel = 'Cancel',
  children,
}: {
  error?: string | null;
  onCancel: () => void;
  /** The way out's English text, when the dialog calls it something else (marked with `phrase`). */
  cancelLabel?: string;
  children: ReactNode;
}) {
  return (
    <>
      {error && (
        <Alert color="red" role="alert">
          {error}
        </Alert>
      )}
      <Group justify="flex-end">
        <Button variant="default" onClick={onCancel}>
          {translate(cancelLabel)}
        </Button>
        {children}
      </Group>
    </>
  );
}
