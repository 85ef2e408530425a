import { Button, Modal, Stack, Text } from '@mantine/core';
import { useCallback, useRef, useState } from 'react';

export interface ChoiceOptions {
  title: string;
  message?: string;
  choices: { value: string; label: string; color?: string }[];
  cancelLabel: string;
}

/** A question with several answers (the shared dialogs ask yes or no); resolves null when dismissed. */
export function useChoice() {
  const [open, setOpen] = useState<ChoiceOptions | null>(null);
  const resolver = useRef<((value: string | null) => void) | null>(null);
  const choose = useCallback(
    (options: ChoiceOptions) =>
      new Promise<string | null>((resolve) => {
        resolver.current?.(null);
        resolver.current = resolve;
        setOpen(options);
      }),
    [],
  );
  const finish = (value: string | null) => {
    resolver.current?.(value);
    resolver.current = null;
    setOpen(null);
  };
  const element = (
    <Modal opened={open !== null} onClose={() => finish(null)} title={open?.title} centered size="sm" zIndex={1000}>
      {open && (
        <Stack gap="sm">
          {open.message && <Text size="sm">{open.message}</Text>}
          {open.choices.map((choice, index) => (
            <Button
              key={choice.value}
              color={choice.color}
              variant={index === 0 ? 'filled' : 'light'}
              onClick={() => finish(choice.value)}
              data-autofocus={index === 0 || undefined}
            >
              {choice.label}
            </Button>
          ))}
          <Button variant="default" onClick={() => finish(null)}>
            {open.cancelLabel}
          </Button>
        </Stack>
      )}
    </Modal>
  );
  return { choose, element };
}
