import { Badge, Button, Card, Collapse, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { goalTitle, wordLabel } from './plan.logic';
import type { ArchivedPlan, PlanRevision } from './types';

/** Revision history and earlier versions, each behind its own toggle. */
export function PlanHistory({ revisions, archived }: { revisions: PlanRevision[]; archived: ArchivedPlan[] }) {
  const [showRevisions, setShowRevisions] = useState(false);
  const [showVersions, setShowVersions] = useState(false);
  return (
    <Stack gap="xs">
      {revisions.length > 0 && (
        <div>
          <Button variant="subtle" size="compact-sm" onClick={() => setShowRevisions((v) => !v)}>
            {translate('Show revision history ({n})', { n: revisions.length })}
          </Button>
          <Collapse expanded={showRevisions}>
            <Stack gap={2} mt="xs" pl="sm">
              {revisions.map((r) => (
                <Text key={r.id} size="xs" c="dimmed">
                  #{r.revision_num} · {wordLabel(r.change_kind)}
                  {r.change_detail ? ' - ' : ''}
                  <ServiceText>{r.change_detail}</ServiceText> · {formatInstant(r.created_at, { dateStyle: 'medium' })}
                </Text>
              ))}
            </Stack>
          </Collapse>
        </div>
      )}
      {archived.length > 0 && (
        <div>
          <Button variant="subtle" size="compact-sm" onClick={() => setShowVersions((v) => !v)} data-testid="show-previous-versions">
            {translate('Show previous versions ({n})', { n: archived.length })}
          </Button>
          <Collapse expanded={showVersions}>
            <Stack gap="xs" mt="xs">
              {archived.map((plan) => (
                <Card key={plan.id} withBorder radius="sm" padding="sm" data-testid="archived-plan">
                  <Text size="sm" fw={600}>
                    {translate('Plan #{id}', { id: plan.id })} · {formatCalendarDate(plan.start_date)} → {formatCalendarDate(plan.end_date)}
                    {plan.signed_at && (
                      <Badge ml="xs" size="xs" color="teal" variant="light">
                        {translate('signed')}
                      </Badge>
                    )}
                  </Text>
                  {plan.signed_at && (
                    <Text size="xs" c="dimmed">
                      {translate('Signed by {name} · {date}', { name: plan.signed_by_name ?? '', date: formatInstant(plan.signed_at) })}
                    </Text>
                  )}
                  {plan.summary && (
                    <Text size="sm" mt={4}>
                      <ServiceText>{plan.summary}</ServiceText>
                    </Text>
                  )}
                  {plan.goals.map((goal) => (
                    <Text key={goal.id} size="xs" c="dimmed">
                      • <ServiceText>{goalTitle(goal)}</ServiceText> ({wordLabel(goal.status)})
                    </Text>
                  ))}
                </Card>
              ))}
            </Stack>
          </Collapse>
        </div>
      )}
    </Stack>
  );
}
