import { Badge, Group } from '@mantine/core';
import { Link } from 'react-router';
import { translate } from '../i18n';
import { RISK_LOOK, type CurrentRiskLevel } from './currentRisk';

export type RiskCountsRecord = Partial<Record<CurrentRiskLevel | 'not_assessed', number | null>>;

const ORDER = ['high', 'moderate', 'low', 'not_assessed'] as const;

/** The caseload by current risk, in the chip words and colours; unknown is its own count, never folded into low. */
export function RiskCounts({ counts }: { counts: RiskCountsRecord | null | undefined }) {
  if (!counts) return null;
  return (
    <Group gap={6} data-testid="risk-counts">
      {ORDER.map((key) => {
        const n = counts[key];
        if (typeof n !== 'number') return null;
        const look = key === 'not_assessed' ? RISK_LOOK.unknown : RISK_LOOK[key];
        return (
          <Badge
            key={key}
            component={Link}
            to="/patients?filter=risk"
            color={look.color}
            variant={key === 'not_assessed' ? 'light' : 'filled'}
            tt="none"
            style={{ cursor: 'pointer' }}
          >
            {translate('{level}: {n}', { level: translate(look.label), n })}
          </Badge>
        );
      })}
    </Group>
  );
}
