import { TextInput, type TextInputProps } from '@mantine/core';

type FieldProps = Omit<TextInputProps, 'type' | 'value' | 'onChange'> & {
  value: string;
  onChange(value: string): void;
};

/**
 * A calendar day, typed or picked with the browser's own picker, kept as "YYYY-MM-DD": a day on
 * the clinician's calendar, never an instant, so no time zone can move it.
 */
export function DateField({ value, onChange, ...rest }: FieldProps) {
  return <TextInput {...rest} type="date" value={value} onChange={(event) => onChange(event.currentTarget.value)} />;
}

/** A wall-clock time of day, kept as "HH:MM" (empty when none was given). */
export function TimeField({ value, onChange, ...rest }: FieldProps) {
  return <TextInput {...rest} type="time" value={value} onChange={(event) => onChange(event.currentTarget.value)} />;
}
