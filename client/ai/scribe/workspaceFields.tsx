import { Checkbox, Group, Select, Textarea } from '@mantine/core';
import { translate } from '../../core/i18n';
import { type WorkspaceForm } from './form';
import { CHOICE_LABELS } from './import.logic';

/** The draft's fields that hold free text. */
type TextFields = { [K in keyof WorkspaceForm as string extends WorkspaceForm[K] ? K : never]: string };

/** The form's repeated controls, each bound to one field of the draft. */
export function fieldMakers(form: WorkspaceForm, set: <K extends keyof WorkspaceForm>(field: K, value: WorkspaceForm[K]) => void) {
  // The form's free-text boxes all read and write one field of the draft the same way.
  const formText = (field: keyof TextFields, label: string, minRows: number, placeholder?: string) => (
    <Textarea
      label={translate(label)}
      placeholder={placeholder && translate(placeholder)}
      autosize
      minRows={minRows}
      value={form[field]}
      onChange={(e) => set(field, e.currentTarget.value)}
    />
  );

  // The intake's checklists store the English words; only the labels are translated.
  const checklist = (
    field: 'reasonForTherapy' | 'symptomChecklist' | 'problemTypes' | 'copingSkills' | 'riskFlags',
    label: string,
    values: readonly string[],
  ) => (
    <Checkbox.Group label={translate(label)} value={form[field]} onChange={(value) => set(field, value)}>
      <Group gap="sm" mt={4}>
        {values.map((value) => (
          <Checkbox key={value} value={value} label={translate(value)} size="xs" />
        ))}
      </Group>
    </Checkbox.Group>
  );

  // The intake's fixed-choice fields: the stored value is the English word, the label translated.
  const choiceSelect = (
    field: 'newClientGender' | 'ageRange' | 'referralSource' | 'livingSituation',
    label: string,
    values: readonly string[],
  ) => (
    <Select
      size="sm"
      label={translate(label)}
      placeholder={translate('Not recorded')}
      clearable
      data={values.map((value) => ({ value, label: translate(CHOICE_LABELS[value] ?? value) }))}
      value={form[field] || null}
      onChange={(value) => set(field, value ?? '')}
    />
  );

  return { formText, checklist, choiceSelect };
}
