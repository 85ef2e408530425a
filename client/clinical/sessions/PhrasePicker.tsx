import { Paper, Stack, Text, UnstyledButton } from '@mantine/core';
import { useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { ServiceText } from '../../core/ui/ServiceText';
import { matchResources, resourceTrigger } from './resourceInsert.logic';
import {
  applyPhrase,
  matchPhrases,
  phrasePick,
  phraseTrigger,
  type PhraseTrigger,
  type PickerItem,
  type SmartPhrase,
} from './smartPhrases.logic';

interface Open {
  trigger: PhraseTrigger;
  matches: PickerItem[];
  index: number;
}

/** What the text before the caret asks for: a saved phrase (".") or a resource ("/resource"). */
function pickerFor(phrases: readonly SmartPhrase[] | undefined, element: HTMLTextAreaElement): Omit<Open, 'index'> | null {
  const { value, selectionStart, selectionEnd } = element;
  const resource = resourceTrigger(value, selectionStart, selectionEnd);
  if (resource) return { trigger: resource, matches: matchResources(resource.query) };
  const phrase = phrases?.length ? phraseTrigger(value, selectionStart, selectionEnd) : null;
  return phrase ? { trigger: phrase, matches: matchPhrases(phrases ?? [], phrase.query).map(phrasePick) } : null;
}

/**
 * The "." phrase and "/resource" picker of one text area. The field stays in charge of its text: a pick hands back the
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
      const found = enabled ? pickerFor(phrases, element) : null;
      const next = found && found.matches.length ? { ...found, index: 0 } : null;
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
    (element: HTMLTextAreaElement, item: PickerItem, apply: (text: string) => void) => {
      if (!open) return;
      const result = applyPhrase(element.value, open.trigger, item.body);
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
  onPick: (item: PickerItem) => void;
}

/** The matching phrases or resources under the field; a click picks without taking focus from the text. */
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
        {open.matches.map((item, i) => (
          <UnstyledButton
            key={`${item.key}-${i}`}
            role="option"
            aria-selected={i === open.index}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => onPick(item)}
            px="sm"
            py={6}
            style={{
              borderRadius: 'var(--mantine-radius-sm)',
              background: i === open.index ? 'var(--mantine-color-blue-light)' : undefined,
            }}
          >
            <Text size="sm" fw={600}>
              <ServiceText>{item.title}</ServiceText>
            </Text>
            <Text size="xs" c="dimmed" lineClamp={1}>
              <ServiceText>{item.detail}</ServiceText>
            </Text>
          </UnstyledButton>
        ))}
      </Stack>
    </Paper>
  );
}
