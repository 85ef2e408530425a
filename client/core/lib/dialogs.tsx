import { Button, Group, Modal, Stack, Text, TextInput } from '@mantine/core';
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { translate } from '../i18n';

export interface ConfirmOptions {
  title: string;
  message: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  /** Red confirm button for what cannot be undone. */
  danger?: boolean;
}

export interface PromptOptions extends Omit<ConfirmOptions, 'message'> {
  message?: ReactNode;
  label: string;
  initialValue?: string;
}

type Open =
  | { kind: 'confirm'; options: ConfirmOptions; resolve: (value: boolean) => void }
  | { kind: 'prompt'; options: PromptOptions; resolve: (value: string | null) => void };

/**
 * In-app confirm and prompt dialogs (the browser's own block the page and look foreign). The
 * page renders `dialogs` once; `confirm` and `prompt` resolve when the user answers.
 */
export function useDialogs() {
  const [open, setOpen] = useState<Open | null>(null);
  const [value, setValue] = useState('');
  const openRef = useRef<Open | null>(null);

  const show = useCallback((next: Open) => {
    // A dialog replaced by another counts as cancelled.
    const previous = openRef.current;
    if (previous) {
      if (previous.kind === 'confirm') previous.resolve(false);
      else previous.resolve(null);
    }
    openRef.current = next;
    setOpen(next);
  }, []);

  const confirm = useCallback(
    (options: ConfirmOptions) => new Promise<boolean>((resolve) => show({ kind: 'confirm', options, resolve })),
    [show],
  );

  const prompt = useCallback(
    (options: PromptOptions) =>
      new Promise<string | null>((resolve) => {
        setValue(options.initialValue ?? '');
        show({ kind: 'prompt', options, resolve });
      }),
    [show],
  );

  const finish = (accepted: boolean) => {
    const current = openRef.current;
    openRef.current = null;
    setOpen(null);
    if (!current) return;
    if (current.kind === 'confirm') current.resolve(accepted);
    else current.resolve(accepted ? value : null);
  };

  const options = open?.options;
  const dialogs = (
    // Asked from inside another dialog (an editor) too, so it always sits above the one that asked.
    <Modal opened={open !== null} onClose={() => finish(false)} title={options?.title} centered size="md" zIndex={1000}>
      {options && (
        <form
          onSubmit={(event) => {
            event.preventDefault();
            finish(true);
          }}
        >
          <Stack gap="md">
            {typeof options.message === 'string' ? <Text size="sm">{options.message}</Text> : options.message}
            {open?.kind === 'prompt' && (
              <TextInput label={open.options.label} value={value} onChange={(e) => setValue(e.currentTarget.value)} data-autofocus />
            )}
            <Group justify="flex-end" gap="sm">
              <Button variant="default" onClick={() => finish(false)}>
                {options.cancelLabel ?? translate('Cancel')}
              </Button>
              <Button type="submit" color={options.danger ? 'red' : undefined} data-autofocus={open?.kind === 'confirm' ? true : undefined}>
                {options.confirmLabel ?? translate('Confirm')}
              </Button>
            </Group>
          </Stack>
        </form>
      )}
    </Modal>
  );

  return { confirm, prompt, dialogs };
}
