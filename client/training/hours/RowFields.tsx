import { NumberInput, Select } from '@mantine/core';
import type { ComboboxData } from '@mantine/core';

/** The category picker of one row in a table of entries (catch-up, import). */
export function CategoryCell({
  groups,
  value,
  onChange,
  label,
}: {
  groups: ComboboxData;
  value: string | null;
  onChange(value: string | null): void;
  label: string;
}) {
  return <Select data={groups} value={value} onChange={onChange} aria-label={label} />;
}

/** The hours of one row in a table of entries, in quarter hours. */
export function HoursCell({
  value,
  onChange,
  label,
  max,
}: {
  value: number | '';
  onChange(value: number | ''): void;
  label: string;
  max?: number;
}) {
  return (
    <NumberInput
      min={0}
      max={max}
      // A number past the limit stays as typed so the save refuses it with a sentence; clamping
      // on blur would store 24 for a typed 30 without a word.
      clampBehavior="none"
      step={0.25}
      decimalScale={2}
      w={90}
      value={value}
      onChange={(next) => onChange(next === '' ? '' : Number(next))}
      aria-label={label}
    />
  );
}
