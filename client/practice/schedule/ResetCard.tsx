import { Box, Button, Card, Group, Stack, Text, Title } from '@mantine/core';
import { useReducedMotion } from '@mantine/hooks';
import type { DateTime } from 'luxon';
import { useEffect, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { readStorage, writeStorage } from '../../core/lib/storage';

export const RESET_SECONDS = 60;
const PHASE_MS = 4000;
const PHASES = [phrase('Breathe in'), phrase('Hold'), phrase('Breathe out'), phrase('Hold')];
const GROUNDING = [
  phrase('Feel your feet on the floor.'),
  phrase('Let your shoulders drop away from your ears.'),
  phrase('Notice three things you can see in the room.'),
  phrase('Unclench your jaw and soften your hands.'),
  phrase('Leave the last session in its room.'),
];

/** One key per local day, month and day without zero padding: "nuvo_reset_dismissed_2026-3-9". */
export function resetDismissKey(day: DateTime): string {
  return `nuvo_reset_dismissed_${day.year}-${day.month}-${day.day}`;
}

/** Which of the four 4-second phases, and which grounding line (one per breath), at a moment. */
export function breathAt(elapsedMs: number): { phase: number; line: number } {
  const step = Math.floor(Math.max(0, elapsedMs) / PHASE_MS);
  return { phase: step % PHASES.length, line: Math.floor(step / PHASES.length) % GROUNDING.length };
}

/**
 * A one-minute guided breath offered on days with back-to-back sessions. Dismissing it holds for
 * the rest of the local day only, so tomorrow's tight day offers it again.
 */
export function ResetCard({ turnarounds, today }: { turnarounds: number; today: DateTime }) {
  const key = resetDismissKey(today);
  const [dismissed, setDismissed] = useState(() => readStorage(key) === '1');
  const [startedAt, setStartedAt] = useState<number | null>(null);
  const [elapsed, setElapsed] = useState(0);
  const reduced = useReducedMotion();

  useEffect(() => setDismissed(readStorage(key) === '1'), [key]);
  useEffect(() => {
    if (startedAt === null) return;
    // Time is read from the clock, not counted in ticks, so a throttled background tab stays in step.
    const tick = () => setElapsed(Math.min(RESET_SECONDS * 1000, Date.now() - startedAt));
    tick();
    const timer = window.setInterval(tick, 250);
    return () => window.clearInterval(timer);
  }, [startedAt]);

  if (dismissed || turnarounds < 1) return null;
  const running = startedAt !== null && elapsed < RESET_SECONDS * 1000;
  const finished = startedAt !== null && !running;
  const { phase, line } = breathAt(elapsed);
  // The circle grows while breathing in, stays large on the hold, shrinks out and stays small.
  const scale = [1, 1, 0.6, 0.6][phase]!;
  const dismiss = () => {
    writeStorage(key, '1');
    setDismissed(true);
  };

  return (
    <Card withBorder radius="md" p="md" data-testid="reset-card">
      <Group justify="space-between" align="flex-start" wrap="nowrap">
        <div>
          <Title order={5}>{translate('Between-session reset')}</Title>
          <Text size="sm" c="dimmed">
            {translate('{count} {turnarounds} today. One minute of breathing helps you arrive for the next client.', {
              count: turnarounds,
              turnarounds: turnarounds === 1 ? translate('quick turnaround') : translate('quick turnarounds'),
            })}
          </Text>
        </div>
        <Button variant="subtle" size="xs" color="gray" onClick={dismiss} style={{ flexShrink: 0 }}>
          {translate('Dismiss for today')}
        </Button>
      </Group>
      {running ? (
        <Stack align="center" gap="xs" mt="md" aria-live="polite">
          <Box
            aria-hidden
            w={96}
            h={96}
            style={{
              borderRadius: '50%',
              background: 'var(--mantine-primary-color-light)',
              border: '2px solid var(--mantine-primary-color-filled)',
              transform: reduced ? undefined : `scale(${scale})`,
              transition: reduced ? undefined : `transform ${PHASE_MS}ms ease-in-out`,
            }}
          />
          <Text fw={700} size="lg" data-testid="reset-phase">
            {translate(PHASES[phase]!)}
          </Text>
          <Text size="sm" c="dimmed" data-testid="reset-line">
            {translate(GROUNDING[line]!)}
          </Text>
          <Text size="xs" c="dimmed">
            {translate('{seconds} s left', { seconds: Math.ceil((RESET_SECONDS * 1000 - elapsed) / 1000) })}
          </Text>
          <Button variant="default" size="xs" onClick={() => setStartedAt(null)}>
            {translate('Stop')}
          </Button>
        </Stack>
      ) : (
        <Group mt="sm" gap="sm">
          <Button
            size="xs"
            variant="light"
            onClick={() => {
              setElapsed(0);
              setStartedAt(Date.now());
            }}
          >
            {translate(finished ? 'Again' : 'Start a 60-second reset')}
          </Button>
          {finished && <Text size="sm">{translate('Done. Ready for the next session.')}</Text>}
        </Group>
      )}
    </Card>
  );
}
