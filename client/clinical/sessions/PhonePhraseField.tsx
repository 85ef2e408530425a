import { Textarea } from '@mantine/core';
import { translate } from '../../core/i18n';
import { PhraseList, usePhrasePicker } from './PhrasePicker';
import type { SmartPhrase } from './smartPhrases.logic';

interface Props {
  id: string;
  label: string;
  placeholder: string | undefined;
  value: string;
  readOnly: boolean;
  phrases: readonly SmartPhrase[] | undefined;
  onText: (text: string) => void;
}

/** A phone section: the text area with the same "." phrase and "/resource" pickers as the desktop editor. */
export function PhonePhraseField({ id, label, placeholder, value, readOnly, phrases, onText }: Props) {
  const picker = usePhrasePicker(phrases, !readOnly, value);
  return (
    <div style={{ position: 'relative' }}>
      <Textarea
        id={`phone-${id}`}
        label={translate(label)}
        placeholder={placeholder}
        value={value}
        readOnly={readOnly}
        autosize
        minRows={3}
        onChange={(e) => {
          picker.update(e.currentTarget);
          onText(e.currentTarget.value);
        }}
        onKeyDown={(e) => void picker.onKeyDown(e, onText)}
        onSelect={(e) => picker.open && picker.update(e.currentTarget)}
        onBlur={picker.close}
        styles={{ input: { unicodeBidi: 'plaintext' } }}
        data-testid={`phone-section-${id}`}
      />
      {picker.open && (
        <div style={{ position: 'absolute', top: '100%', left: 0, right: 0, zIndex: 20 }}>
          <PhraseList
            id={`phone-${id}`}
            open={picker.open}
            onPick={(item) => {
              const element = document.getElementById(`phone-${id}`) as HTMLTextAreaElement | null;
              if (element) picker.pick(element, item, onText);
            }}
          />
        </div>
      )}
    </div>
  );
}
