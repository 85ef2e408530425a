import { Badge, Group, Stack, Text } from '@mantine/core';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import type { TemplateStructure } from './types';

/** A template's phases, goals and interventions, read-only. */
export function TemplateStructureView({ structure }: { structure: TemplateStructure }) {
  return (
    <Stack gap="sm">
      {structure.phases.map((phase) => (
        <Stack key={phase.key} gap={4}>
          <Text size="sm" fw={600}>
            <ServiceText>{phase.label}</ServiceText>
            {phase.description && (
              <Text span size="xs" c="dimmed" ml="xs">
                <ServiceText>{phase.description}</ServiceText>
              </Text>
            )}
          </Text>
          {phase.goals.length === 0 && (
            <Text size="xs" c="dimmed" pl="sm">
              {translate('No goals in this phase.')}
            </Text>
          )}
          {phase.goals.map((goal, index) => (
            <Stack key={index} gap={2} pl="sm">
              <Text size="sm">
                <ServiceText>{goal.text_placeholder}</ServiceText>
              </Text>
              {goal.measure_placeholder && (
                <Text size="xs" c="dimmed">
                  {translate('Measure:')} <ServiceText>{goal.measure_placeholder}</ServiceText>
                </Text>
              )}
              {goal.interventions.length > 0 && (
                <Group gap={4}>
                  {goal.interventions.map((item) => (
                    <Badge key={item} size="xs" variant="light" color="gray" tt="none">
                      <ServiceText>{item}</ServiceText>
                    </Badge>
                  ))}
                </Group>
              )}
            </Stack>
          ))}
        </Stack>
      ))}
    </Stack>
  );
}
