import { Group, Kbd, Text, Textarea } from '@mantine/core';
import { memo, type KeyboardEvent } from 'react';
import { translate } from '../../core/i18n';
import type { Ghost } from './useLiveAids';

interface Props {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  readOnly: boolean;
  ghost: Ghost | null;
  onText: (text: string, element: HTMLTextAreaElement) => void;
  onDiscardGhost: () => void;
  minRows?: number;
}

const AUTOSIZE_LIMIT = 6000;
const DISCARD_KEYS = new Set(['Escape', 'ArrowLeft', 'ArrowUp', 'Home', 'PageUp']);

/** One section's text area, with its character count and the greyed ghost text after it. */
export const NoteSection = memo(function NoteSection({
  id,
  label,
  placeholder,
  value,
  readOnly,
  ghost,
  onText,
  onDiscardGhost,
  minRows = 4,
}: Props) {
  const shown = ghost && ghost.field === id && ghost.forText === value ? ghost.suggestion : null;
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!shown) return;
    if (event.key === 'Tab' && !event.shiftKey) {
      event.preventDefault();
      onText(value + shown, event.currentTarget);
      onDiscardGhost();
    } else if (DISCARD_KEYS.has(event.key)) onDiscardGhost();
  };
  const count = value.length;
  return (
    <div>
      <Textarea
        id={`note-${id}`}
        label={translate(label)}
        placeholder={readOnly ? undefined : translate(placeholder)}
        value={value}
        readOnly={readOnly}
        // Measuring a very long text on every keystroke costs whole frames; past this size the field
        // keeps a fixed height and scrolls.
        autosize={value.length < AUTOSIZE_LIMIT}
        minRows={value.length < AUTOSIZE_LIMIT ? minRows : 18}
        maxRows={24}
        onChange={(event) => onText(event.currentTarget.value, event.currentTarget)}
        onKeyDown={onKeyDown}
        onBlur={shown ? onDiscardGhost : undefined}
        onSelect={(event) => {
          const el = event.currentTarget;
          if (shown && (el.selectionStart !== el.value.length || el.selectionEnd !== el.value.length)) onDiscardGhost();
        }}
        styles={{ input: { unicodeBidi: 'plaintext' } }}
        data-testid={`section-${id}`}
      />
      <Group justify="space-between" mt={4} gap="xs" wrap="nowrap">
        {shown ? (
          <Text
            size="sm"
            c="dimmed"
            fs="italic"
            data-testid="ghost-text"
            style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}
          >
            <Kbd size="xs">Tab</Kbd> …{shown}
          </Text>
        ) : (
          <span />
        )}
        {!readOnly && (
          <Text size="xs" c={count < 50 ? 'yellow.5' : 'dimmed'}>
            {translate('{n} characters', { n: count })}
          </Text>
        )}
      </Group>
    </div>
  );
});
