import { Button, Group, Paper, Stack, Text, ThemeIcon, UnstyledButton } from '@mantine/core';
import { IconCheck, IconMinus } from '@tabler/icons-react';
import { type ReactNode } from 'react';
import { translate } from '../i18n';
import { type TraineeState } from './api';
import { STEP_COUNT, TRAINEE_STEP_NAMES } from './wizard.logic';

export function StepRail({ state, current }: { state: TraineeState; current: number }) {
  const saved = state.step ?? 0;
  const skipped = state.skipped_steps ?? [];
  return (
    <Stack gap="xs" component="nav" aria-label={translate('Setup steps')}>
      <Text size="sm" c="dimmed" fw={600}>
        {translate('Step {n} of {total}', { n: current, total: STEP_COUNT })}
      </Text>
      {TRAINEE_STEP_NAMES.map((name, i) => {
        const n = i + 1;
        const isSkipped = skipped.includes(n);
        const done = n <= saved && !isSkipped;
        return (
          <Group key={name} gap="sm" wrap="nowrap" aria-current={n === current ? 'step' : undefined}>
            <ThemeIcon
              size={24}
              radius="xl"
              variant={n === current ? 'filled' : 'light'}
              color={done ? 'teal' : isSkipped ? 'gray' : 'nuvo'}
            >
              {done ? <IconCheck size={14} /> : isSkipped ? <IconMinus size={14} /> : <Text size="xs">{n}</Text>}
            </ThemeIcon>
            <Text size="sm" fw={n === current ? 700 : 400} c={n === current ? undefined : 'dimmed'}>
              {translate(name)}
            </Text>
          </Group>
        );
      })}
    </Stack>
  );
}

export function Footer({
  busy,
  onNext,
  nextLabel = 'Next',
  skip,
  disabled,
}: {
  busy: boolean;
  onNext?: () => void;
  nextLabel?: string;
  skip?: ReactNode;
  disabled?: boolean;
}) {
  return (
    <Group justify="space-between" mt="md">
      <div>{skip}</div>
      {onNext && (
        <Button onClick={onNext} loading={busy} disabled={disabled}>
          {translate(nextLabel)}
        </Button>
      )}
    </Group>
  );
}

export function ChoiceCard({
  icon,
  title,
  hint,
  onClick,
  active,
  disabled,
}: {
  icon: ReactNode;
  title: string;
  hint?: string;
  onClick: () => void;
  active?: boolean;
  disabled?: boolean;
}) {
  return (
    <UnstyledButton onClick={onClick} disabled={disabled} aria-pressed={active}>
      <Paper withBorder radius="md" p="md" h="100%" style={{ borderColor: active ? 'var(--mantine-color-nuvo-5)' : undefined }}>
        <ThemeIcon variant="light" mb="xs">
          {icon}
        </ThemeIcon>
        <Text fw={600}>{title}</Text>
        {hint && (
          <Text size="xs" c="dimmed">
            {hint}
          </Text>
        )}
      </Paper>
    </UnstyledButton>
  );
}
