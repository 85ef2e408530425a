import { Alert, Badge, Button, Checkbox, Group, Loader, SegmentedControl, SimpleGrid, Stack, Text } from '@mantine/core';
import type { ReactNode } from 'react';
import { translate } from '../../core/i18n';
import { PhoneNumber } from '../../core/ui/PhoneNumber';
import { CRISIS_LINES, pick, type PlanLanguage } from './planText';
import { levelInfo } from './risk.logic';
import type { Flags } from './types';

/** Closes every tool: the clinician stays responsible. */
export function RiskNotice() {
  return (
    <Text size="xs" c="dimmed" data-testid="risk-notice">
      {translate('Risk flags are informational only — you remain responsible for all safety assessment and crisis response.')}
    </Text>
  );
}

/** A level as a coloured badge; a value we do not know reads "Not assessed", never a safe level. */
export function LevelBadge({ level, suffix = true }: { level: unknown; suffix?: boolean }) {
  const info = levelInfo(level);
  if (!info) return <Badge color="gray">{translate('Not assessed')}</Badge>;
  return (
    <Badge color={info.color} variant="filled" size="lg" data-testid="level-badge">
      {suffix ? translate('{level} risk', { level: translate(info.label) }) : translate(info.label)}
    </Badge>
  );
}

export function Loading() {
  return (
    <Group gap="xs" py="sm">
      <Loader size="sm" />
      <Text size="sm" c="dimmed">
        {translate('Loading...')}
      </Text>
    </Group>
  );
}

export function LoadError({ error }: { error: unknown }) {
  return (
    <Alert color="red" variant="light" role="alert">
      {error instanceof Error ? error.message : translate('Something went wrong.')}
    </Alert>
  );
}

/** The always-present crisis lines: they work without the service, as links or numbers to copy. */
export function CrisisLines({ language = 'en', compact = false }: { language?: PlanLanguage; compact?: boolean }) {
  return (
    <Stack gap={compact ? 2 : 'xs'} data-testid="crisis-lines">
      {CRISIS_LINES.map((line) => (
        <Group key={line.number} gap="xs" wrap="wrap">
          <Text size="sm" fw={600}>
            {pick(line.name, language)}:
          </Text>
          {line.action === 'text' ? (
            <PhoneNumber
              number={line.number}
              action="text"
              body={line.body ? pick(line.body, language) : undefined}
              label={pick(line.how, language)}
            />
          ) : (
            <PhoneNumber number={line.number} label={pick(line.how, language)} />
          )}
          {line.action === 'both' && <PhoneNumber number={line.number} action="text" label={translate('Text')} />}
        </Group>
      ))}
    </Stack>
  );
}

export type YesNoValue = 'yes' | 'no' | undefined;

/** A yes/no question with no answer until one is given. */
export function YesNo({
  value,
  onChange,
  label,
  disabled,
}: {
  value: YesNoValue;
  onChange: (v: 'yes' | 'no') => void;
  label: string;
  disabled?: boolean;
}) {
  return (
    <SegmentedControl
      size="xs"
      aria-label={label}
      disabled={disabled}
      value={value ?? ''}
      onChange={(next) => onChange(next as 'yes' | 'no')}
      data={[
        { value: 'yes', label: translate('Yes') },
        { value: 'no', label: translate('No') },
      ]}
    />
  );
}

/** Where a tool's form ends: the failed save's reason, the save, and a way out once nothing is in flight. */
export function SaveFooter({
  save,
  label,
  onCancel,
  disabled,
}: {
  save: { error: unknown; isPending: boolean; mutate: () => void };
  label: ReactNode;
  onCancel?: () => void;
  disabled?: boolean;
}) {
  return (
    <>
      {save.error ? <LoadError error={save.error} /> : null}
      <Group>
        <Button onClick={() => save.mutate()} loading={save.isPending} disabled={disabled}>
          {label}
        </Button>
        {onCancel && (
          <Button variant="default" onClick={onCancel} disabled={save.isPending}>
            {translate('Cancel')}
          </Button>
        )}
      </Group>
    </>
  );
}

/** A set of yes/no findings as check boxes; an unticked box records nothing, not a "no". */
export function FlagChecks({ items, value, onChange }: { items: [string, string][]; value: Flags; onChange: (v: Flags) => void }) {
  return (
    <SimpleGrid cols={{ base: 1, sm: 2 }} spacing={4}>
      {items.map(([key, text]) => (
        <Checkbox
          key={key}
          size="xs"
          label={translate(text)}
          checked={value[key] === true}
          onChange={(e) => onChange({ ...value, [key]: e.currentTarget.checked })}
        />
      ))}
    </SimpleGrid>
  );
}
