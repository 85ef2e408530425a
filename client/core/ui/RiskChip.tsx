import { Badge, Text, Tooltip } from '@mantine/core';
import { translate } from '../i18n';
import { type CurrentRisk, riskLook, riskProvenance } from './currentRisk';

/**
 * The current risk as one chip, in the same words and colours on every page; the tooltip says
 * which signal it stands on and when.
 */
export function RiskChip({
  risk,
  withLabel = false,
  size = 'md',
}: {
  risk: CurrentRisk | null | undefined;
  withLabel?: boolean;
  size?: 'xs' | 'sm' | 'md' | 'lg';
}) {
  const look = riskLook(risk);
  const provenance = riskProvenance(risk);
  return (
    <Tooltip label={provenance} disabled={!provenance} multiline maw={320}>
      <Badge
        color={look.color}
        variant={look.level ? 'filled' : 'light'}
        size={size}
        radius="sm"
        tt="none"
        fw={600}
        data-testid="current-risk"
        data-level={look.level ?? 'unknown'}
      >
        {withLabel && (
          <Text span size="xs" mr={6} inherit>
            {translate('Risk')}
          </Text>
        )}
        {look.label}
      </Badge>
    </Tooltip>
  );
}
