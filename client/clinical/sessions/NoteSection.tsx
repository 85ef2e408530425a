import { Group, Kbd, Text, Textarea } from '@mantine/core';
import { memo, type KeyboardEvent } from 'react';
import { translate } from '../../core/i18n';
import { formatLabel, type NoteFormat } from './note.logic';
import { PhraseList, usePhrasePicker } from './PhrasePicker';
import type { SmartPhrase } from './smartPhrases.logic';
import type { Ghost } from './useLiveAids';

interface Props {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  readOnly: boolean;
  ghost: Ghost | null;
  /** `picking` is true while the phrase picker is open, when no completion should be asked for. */
  onText: (text: string, element: HTMLTextAreaElement, picking?: boolean) => void;
  onDiscardGhost: () => void;
  minRows?: number;
  phrases?: readonly SmartPhrase[];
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
  phrases,
}: Props) {
  const picker = usePhrasePicker(phrases, !readOnly, value);
  const shown = !picker.open && ghost && ghost.field === id && ghost.forText === value ? ghost.suggestion : null;
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const element = event.currentTarget;
    if (picker.onKeyDown(event, (text) => onText(text, element, true))) return;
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
      <div style={{ position: 'relative' }}>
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
          onChange={(event) => {
            const element = event.currentTarget;
            onText(element.value, element, picker.update(element));
          }}
          onKeyDown={onKeyDown}
          onBlur={() => {
            picker.close();
            if (shown) onDiscardGhost();
          }}
          onSelect={(event) => {
            const el = event.currentTarget;
            if (picker.open) picker.update(el);
            if (shown && (el.selectionStart !== el.value.length || el.selectionEnd !== el.value.length)) onDiscardGhost();
          }}
          styles={{ input: { unicodeBidi: 'plaintext' } }}
          aria-controls={picker.open ? `note-${id}-phrases` : undefined}
          aria-expanded={picker.open ? true : undefined}
          data-testid={`section-${id}`}
        />
        {picker.open && (
          <div style={{ position: 'absolute', top: '100%', left: 0, right: 0, zIndex: 20 }}>
            <PhraseList
              id={`note-${id}`}
              open={picker.open}
              onPick={(item) => {
                const element = document.getElementById(`note-${id}`) as HTMLTextAreaElement | null;
                if (element) picker.pick(element, item, (text) => onText(text, element, true));
              }}
            />
          </div>
        )}
      </div>
      <Group justify="space-between" mt={4} gap="xs" wrap="nowrap">
        {shown ? (
          <Text
            size="sm"
            c="dimmed"
            fs="italic"
            data-testid="ghost-text"
            title={translate('Tab or tap to accept')}
            // A tap accepts too (phones have no Tab key); the field keeps focus meanwhile.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => {
              const element = document.getElementById(`note-${id}`) as HTMLTextAreaElement | null;
              if (!element) return;
              onText(value + shown, element);
              onDiscardGhost();
            }}
            style={{ overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', cursor: 'pointer' }}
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

/** The words across the shown format, with a nudge while the note is thin. */
export function WordCount({ words, format, locked }: { words: number; format: NoteFormat; locked: boolean }) {
  return (
    <Text size="sm" c={words < 30 ? 'yellow.5' : 'dimmed'}>
      {translate('{n} words across {format} fields', { n: words, format: formatLabel(format) })}
      {words < 30 && !locked ? ` · ${translate('Add more detail for better results')}` : ''}
    </Text>
  );
}
