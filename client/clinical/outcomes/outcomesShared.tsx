import { Card, Text } from '@mantine/core';
import { phrase } from '../../core/i18n';

/** Words and a tile the outcome tabs share. */
export const TREND_WORDS: Record<string, string> = {
  IMPROVING: phrase('IMPROVING'),
  WORSENING: phrase('WORSENING'),
  STABLE: phrase('STABLE'),
};

export const SEVERITY_STYLE: Record<string, { label: string; icon: string; color: string }> = {
  CRITICAL: { label: phrase('Critical'), icon: '🚨', color: 'red' },
  WARNING: { label: phrase('Warning'), icon: '⚠️', color: 'orange' },
  SUCCESS: { label: phrase('Positive'), icon: '✅', color: 'teal' },
  INFO: { label: phrase('Info'), icon: 'ℹ️', color: 'blue' },
};

export function Tile({ label, value, hint, color }: { label: string; value: string | number; hint?: string; color?: string }) {
  return (
    <Card withBorder padding="sm">
      <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
        {label}
      </Text>
      <Text size="xl" fw={700} c={color}>
        {value}
      </Text>
      {hint && (
        <Text size="xs" c="dimmed">
          {hint}
        </Text>
      )}
    </Card>
  );
}
