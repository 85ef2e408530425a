import { Paper, Stack, Text, UnstyledButton } from '@mantine/core';
import { useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { ServiceText } from '../../core/ui/ServiceText';
import { applyPhrase, matchPhrases, phraseTrigger, type PhraseTrigger, type SmartPhrase } from './smartPhrases.logic';

interface Open {
  trigger: PhraseTrigger;
  matches: SmartPhrase[];
  index: number;
}

/**
 * The "." picker of one text area. The field stays in charge of its text: a pick hands back the
 * new text, and the caret is put after the inserted body once that text is on screen.
 */
export function usePhrasePicker(phrases: readonly SmartPhrase[] | undefined, enabled: boolean, value: string) {
  const [open, setOpen] = useState<Open | null>(null);
  const caretAfter = useRef<{ element: HTMLTextAreaElement; caret: number } | null>(null);

  useLayoutEffect(() => {
    const pending = caretAfter.current;
    if (!pending || pending.element.value !== value) return;
    caretAfter.current = null;
    pending.element.setSelectionRange(pending.caret, pending.caret);
  }, [value]);

  /** Re-reads the trigger at the caret; true while the picker is open. */
  const update = useCallback(
    (element: HTMLTextAreaElement): boolean => {
      const trigger = enabled && phrases?.length ? phraseTrigger(element.value, element.selectionStart, element.selectionEnd) : null;
      const matches = trigger ? matchPhrases(phrases ?? [], trigger.query) : [];
      const next = trigger && matches.length ? { trigger, matches, index: 0 } : null;
      setOpen((current) =>
        current === null && next === null
          ? current
          : current && next && current.trigger.start === next.trigger.start && current.trigger.query === next.trigger.query
            ? current
            : next,
      );
      return next !== null;
    },
    [enabled, phrases],
  );

  const close = useCallback(() => setOpen(null), []);

  const pick = useCallback(
    (element: HTMLTextAreaElement, phrase: SmartPhrase, apply: (text: string) => void) => {
      if (!open) return;
      const result = applyPhrase(element.value, open.trigger, phrase.body);
      caretAfter.current = { element, caret: result.caret };
      setOpen(null);
      apply(result.text);
    },
    [open],
  );

  /** Handles the picker's keys; true when the key was the picker's. */
  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>, apply: (text: string) => void): boolean => {
      if (!open) return false;
      const n = open.matches.length;
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setOpen({ ...open, index: (open.index + step + n) % n });
        return true;
      }
      if (event.key === 'Enter' || (event.key === 'Tab' && !event.shiftKey)) {
        event.preventDefault();
        pick(event.currentTarget, open.matches[open.index]!, apply);
        return true;
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        setOpen(null);
        return true;
      }
      return false;
    },
    [open, pick],
  );

  return { open, update, close, pick, onKeyDown };
}

interface ListProps {
  id: string;
  open: Open;
  onPick: (phrase: SmartPhrase) => void;
}

/** The matching phrases under the field; a click picks without taking focus from the text. */
export function PhraseList({ id, open, onPick }: ListProps) {
  return (
    <Paper
      withBorder
      shadow="md"
      radius="md"
      p={4}
      mt={4}
      role="listbox"
      id={`${id}-phrases`}
      data-testid="phrase-picker"
      mah={260}
      style={{ overflowY: 'auto' }}
    >
      <Stack gap={2}>
        {open.matches.map((phrase, i) => (
          <UnstyledButton
            key={`${phrase.trigger}-${i}`}
            role="option"
            aria-selected={i === open.index}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => onPick(phrase)}
            px="sm"
            py={6}
            style={{
              borderRadius: 'var(--mantine-radius-sm)',
              background: i === open.index ? 'var(--mantine-color-blue-light)' : undefined,
            }}
          >
            <Text size="sm" fw={600}>
              .<ServiceText>{phrase.trigger}</ServiceText> · <ServiceText>{phrase.title}</ServiceText>
            </Text>
            <Text size="xs" c="dimmed" lineClamp={1}>
              <ServiceText>{phrase.body}</ServiceText>
            </Text>
          </UnstyledButton>
        ))}
      </Stack>
    </Paper>
  );
}
