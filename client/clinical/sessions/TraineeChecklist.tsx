import { Alert, Badge, Button, Card, Checkbox, ColorSwatch, Group, Stack, Text, Textarea, Title, Tooltip } from '@mantine/core';
import { memo, useState } from 'react';
import { translate } from '../../core/i18n';
import { addSupervisionItem } from './api';
import { backlogDots, CHECKLIST_STEPS, cosignBadge, supervisionItem, type Checklist, type StepKey } from './trainee.logic';

/** The trainee's copy checklist: what has been done with this note on its way to the agency record. */
export const TraineeChecklist = memo(function TraineeChecklist({
  checklist,
  reflection,
  ehrName,
  locked,
  onTick,
  onReflection,
  item,
}: {
  checklist: Checklist;
  reflection: string;
  ehrName: string;
  locked: boolean;
  onTick: (step: StepKey, on: boolean) => void;
  onReflection: (text: string) => void;
  /** The supervision item as it stands now (read when the button is pressed). */
  item: () => Omit<ReturnType<typeof supervisionItem>, never>;
}) {
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<{ ok: boolean; text: string } | null>(null);
  const saveForSupervision = async () => {
    setBusy(true);
    setResult(null);
    try {
      await addSupervisionItem(item());
      onTick('needs_supervision', true);
      setResult({ ok: true, text: translate('Added to your supervision list.') });
    } catch (e) {
      setResult({ ok: false, text: e instanceof Error && e.message ? e.message : translate('Could not add this to supervision') });
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card withBorder radius="md" padding="md" data-testid="trainee-checklist">
      <Stack gap="xs">
        <Title order={5}>{translate('Copy checklist')}</Title>
        {CHECKLIST_STEPS.map((step) => (
          <Checkbox
            key={step.key}
            label={translate(step.label, { name: ehrName })}
            checked={checklist[step.key]}
            disabled={locked}
            onChange={(e) => onTick(step.key, e.currentTarget.checked)}
          />
        ))}
        <Textarea
          label={translate('Private reflection')}
          description={translate('(not copied to agency EHR)')}
          value={reflection}
          readOnly={locked}
          autosize
          minRows={2}
          maxRows={8}
          onChange={(e) => onReflection(e.currentTarget.value)}
        />
        <Group>
          <Button size="xs" variant="light" onClick={() => void saveForSupervision()} loading={busy} disabled={locked}>
            {translate('Save for supervision')}
          </Button>
        </Group>
        {result && (
          <Alert color={result.ok ? 'teal' : 'red'} variant="light" role={result.ok ? 'status' : 'alert'}>
            {result.text}
          </Alert>
        )}
      </Stack>
    </Card>
  );
});

/** The first four checklist steps as dots, for the backlog rows. */
export function ChecklistDots({ row }: { row: Record<string, unknown> }) {
  const { steps, done } = backlogDots(row);
  return (
    <Group gap={4} wrap="nowrap" data-testid="checklist-dots" aria-label={translate('{n}/4', { n: done })}>
      {steps.map((step) => (
        <Tooltip key={step.label} label={translate(step.label)} withArrow>
          <ColorSwatch
            size={10}
            color={step.done ? 'var(--mantine-color-teal-6)' : 'var(--mantine-color-gray-4)'}
            title={translate(step.label)}
            withShadow={false}
          />
        </Tooltip>
      ))}
      <Text size="xs" c="dimmed">
        {translate('{n}/4', { n: done })}
      </Text>
    </Group>
  );
}

/** The co-signature state of a note that needs one. */
export function CosignBadge({ row }: { row: { cosign_required?: boolean | null; cosign_status?: string | null } }) {
  const badge = cosignBadge(row);
  return badge ? (
    <Badge size="sm" variant="light" color={badge.color}>
      {translate(badge.label)}
    </Badge>
  ) : null;
}
