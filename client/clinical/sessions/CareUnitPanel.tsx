import { Card, Checkbox, Group, Select, SegmentedControl, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { memo } from 'react';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import {
  mapSpeaker,
  memberName,
  relationshipLabel,
  MODALITIES,
  setPresent,
  SPEAKERS,
  type MemberChart,
  type SpeakerMap,
} from './careUnit.logic';
import type { NoteMeta } from './note.logic';

const UNMAPPED = 'unmapped';

function Relationship({ value }: { value: string | null | undefined }) {
  const label = relationshipLabel(value);
  if (!label) return null;
  return (
    <Text span size="xs" c="dimmed">
      {' · '}
      {label.known ? translate(label.text) : <ServiceText>{label.text}</ServiceText>}
    </Text>
  );
}

/** Who was in the room for a couple or family session, and which voice was whose. */
export const CareUnitPanel = memo(function CareUnitPanel({
  members,
  present,
  speakerMap,
  modality,
  locked,
  compact,
  onChange,
}: {
  members: readonly MemberChart[];
  present: readonly number[];
  speakerMap: SpeakerMap;
  modality: string;
  locked: boolean;
  compact?: boolean;
  onChange: (change: Partial<NoteMeta>) => void;
}) {
  const here = members.filter((m) => present.includes(m.id));
  const choices = [{ value: UNMAPPED, label: translate('Unmapped') }, ...here.map((m) => ({ value: String(m.id), label: memberName(m) }))];
  return (
    <Card withBorder radius="md" padding="md" data-testid="care-unit">
      <Stack gap="sm">
        <Title order={5}>{translate('Care unit session')}</Title>
        <SegmentedControl
          value={modality || ''}
          onChange={(value) => onChange({ relational_modality: value })}
          data={MODALITIES.map((m) => ({ value: m.value, label: translate(m.label) }))}
          disabled={locked}
          fullWidth={compact}
          aria-label={translate('Relational modality')}
        />
        <div>
          <Text size="sm" fw={500} mb={4}>
            {translate('Present members')}
          </Text>
          <Group gap="md">
            {members.map((member) => (
              <Checkbox
                key={member.id}
                checked={present.includes(member.id)}
                disabled={locked}
                onChange={(e) => onChange(setPresent(present, speakerMap, member.id, e.currentTarget.checked))}
                label={
                  <>
                    <ServiceText>{memberName(member)}</ServiceText>
                    <Relationship value={member.relationship_type} />
                  </>
                }
              />
            ))}
          </Group>
        </div>
        <SimpleGrid cols={compact ? 2 : 4} spacing="xs">
          {SPEAKERS.map((speaker, index) => (
            <Select
              key={speaker}
              label={translate('Speaker {n}', { n: index + 1 })}
              data={choices}
              value={
                speakerMap[speaker] && here.some((m) => m.id === speakerMap[speaker]?.patient_id)
                  ? String(speakerMap[speaker].patient_id)
                  : UNMAPPED
              }
              onChange={(value) =>
                onChange({ speaker_map: mapSpeaker(speakerMap, speaker, here.find((m) => String(m.id) === value) ?? null) })
              }
              readOnly={locked}
              allowDeselect={false}
              data-testid={`speaker-${index + 1}`}
            />
          ))}
        </SimpleGrid>
        <Text size="xs" c="dimmed">
          {translate('Speaker labels are provisional until you confirm the chart mapping.')}
        </Text>
      </Stack>
    </Card>
  );
});
