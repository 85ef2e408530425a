import {
  ActionIcon,
  Button,
  Card,
  Checkbox,
  Chip,
  CloseButton,
  Group,
  Modal,
  Select,
  Stack,
  Text,
  TextInput,
  Textarea,
} from '@mantine/core';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { DialogFooter } from '../../core/ui/DialogFooter';
import { saveTemplate, type TemplateDraftFields } from './api';
import { CONCERN_LABELS, DISCIPLINE_LABELS, newStructure, normalizeStructure, SECTIONS, STRUCTURE_LABELS } from './plan.logic';
import type { TemplatePhase, TemplateStructure } from './types';

export function emptyTemplate(discipline: string | null): TemplateDraftFields {
  return { name: '', presenting_concern: '', discipline, structure_type: 'three_phase', description: '', structure_json: newStructure() };
}

function PhaseEditor({ phase, onChange }: { phase: TemplatePhase; onChange(next: TemplatePhase): void }) {
  const [newIntervention, setNewIntervention] = useState<Record<number, string>>({});
  return (
    <Stack gap="xs">
      <Group grow>
        <TextInput
          size="xs"
          label={translate('Phase')}
          value={phase.label}
          onChange={(e) => onChange({ ...phase, label: e.currentTarget.value })}
        />
        <TextInput
          size="xs"
          label={translate('Description')}
          value={phase.description}
          onChange={(e) => onChange({ ...phase, description: e.currentTarget.value })}
        />
      </Group>
      {phase.goals.map((goal, index) => {
        const setGoal = (next: typeof goal) => onChange({ ...phase, goals: phase.goals.map((g, i) => (i === index ? next : g)) });
        return (
          <Card key={index} withBorder radius="sm" padding="xs">
            <Stack gap={4}>
              <Group gap="xs" wrap="nowrap">
                <TextInput
                  size="xs"
                  style={{ flex: 1 }}
                  aria-label={translate('Goal')}
                  value={goal.text_placeholder}
                  onChange={(e) => setGoal({ ...goal, text_placeholder: e.currentTarget.value })}
                />
                <CloseButton
                  size="sm"
                  aria-label={translate('Remove goal')}
                  onClick={() => onChange({ ...phase, goals: phase.goals.filter((_, i) => i !== index) })}
                />
              </Group>
              <TextInput
                size="xs"
                aria-label={translate('Measure')}
                placeholder={translate('Measure')}
                value={goal.measure_placeholder}
                onChange={(e) => setGoal({ ...goal, measure_placeholder: e.currentTarget.value })}
              />
              <Group gap={4}>
                {goal.interventions.map((item, i) => (
                  <Chip
                    key={`${item}-${i}`}
                    size="xs"
                    checked={false}
                    onClick={() => setGoal({ ...goal, interventions: goal.interventions.filter((_, j) => j !== i) })}
                  >
                    {item} ×
                  </Chip>
                ))}
              </Group>
              <Group gap="xs" wrap="nowrap">
                <TextInput
                  size="xs"
                  style={{ flex: 1 }}
                  placeholder={translate('Add an intervention')}
                  value={newIntervention[index] ?? ''}
                  onChange={(e) => setNewIntervention({ ...newIntervention, [index]: e.currentTarget.value })}
                />
                <Button
                  size="xs"
                  variant="default"
                  onClick={() => {
                    const text = (newIntervention[index] ?? '').trim();
                    if (!text) return;
                    setGoal({ ...goal, interventions: [...goal.interventions, text] });
                    setNewIntervention({ ...newIntervention, [index]: '' });
                  }}
                >
                  {translate('Add')}
                </Button>
              </Group>
            </Stack>
          </Card>
        );
      })}
      <Button
        size="xs"
        variant="subtle"
        onClick={() =>
          onChange({
            ...phase,
            goals: [
              ...phase.goals,
              {
                text_placeholder: '[Dynamic] to reduce [symptom].',
                measure_placeholder: 'Able to sustain [behavior] for [duration].',
                interventions: [],
              },
            ],
          })
        }
      >
        {translate('+ Add goal')}
      </Button>
    </Stack>
  );
}

/** Build or edit a template by phases, goals and interventions; nothing to write by hand in JSON. */
export function TemplateBuilder({
  templateId,
  initial,
  opened,
  onClose,
  onSaved,
}: {
  templateId: number | null;
  initial: TemplateDraftFields;
  opened: boolean;
  onClose(): void;
  onSaved(): void;
}) {
  const [fields, setFields] = useState(initial);
  const [nameError, setNameError] = useState<string | null>(null);
  const structure = fields.structure_json;
  const setStructure = (next: TemplateStructure) => setFields({ ...fields, structure_json: next });
  const setPhases = (phases: TemplatePhase[]) => setStructure({ ...structure, phases });
  const save = useMutation({
    mutationFn: () => saveTemplate(templateId, { ...fields, structure_json: normalizeStructure(structure) }),
    onSuccess: onSaved,
  });
  const move = (index: number, by: number) => {
    const phases = [...structure.phases];
    const [taken] = phases.splice(index, 1);
    if (taken) phases.splice(index + by, 0, taken);
    setPhases(phases);
  };
  return (
    <Modal
      opened={opened}
      onClose={onClose}
      size="xl"
      title={templateId === null ? translate('Build template') : translate('Edit template')}
    >
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate('Build phases, goals, and interventions without writing JSON.')}
        </Text>
        <TextInput
          label={translate('Name')}
          required
          value={fields.name}
          error={nameError}
          onChange={(e) => setFields({ ...fields, name: e.currentTarget.value })}
        />
        <TextInput
          label={translate('Presenting concern')}
          value={fields.presenting_concern}
          onChange={(e) => setFields({ ...fields, presenting_concern: e.currentTarget.value })}
        />
        <Group gap={4}>
          {Object.entries(CONCERN_LABELS).map(([key, label]) => (
            <Chip
              key={key}
              size="xs"
              checked={fields.presenting_concern === key}
              onChange={() => setFields({ ...fields, presenting_concern: key })}
            >
              {translate(label)}
            </Chip>
          ))}
        </Group>
        <Group grow>
          <Select
            label={translate('Discipline')}
            data={[
              { value: 'any', label: translate('Any') },
              ...Object.entries(DISCIPLINE_LABELS).map(([value, label]) => ({ value, label: translate(label) })),
            ]}
            value={fields.discipline ?? 'any'}
            allowDeselect={false}
            onChange={(v) => setFields({ ...fields, discipline: v === 'any' ? null : v })}
          />
          <Select
            label={translate('Structure')}
            data={Object.entries(STRUCTURE_LABELS).map(([value, label]) => ({ value, label: translate(label) }))}
            value={fields.structure_type}
            allowDeselect={false}
            onChange={(v) => v && setFields({ ...fields, structure_type: v })}
          />
        </Group>
        <Textarea
          label={translate('Description')}
          autosize
          minRows={2}
          value={fields.description}
          onChange={(e) => setFields({ ...fields, description: e.currentTarget.value })}
        />
        <Group gap="md">
          <Text size="sm">{translate('Required sections')}</Text>
          {SECTIONS.map((section) => (
            <Checkbox
              key={section}
              label={section}
              checked={structure.required_sections.includes(section)}
              onChange={(e) =>
                setStructure({
                  ...structure,
                  required_sections: e.currentTarget.checked
                    ? [...structure.required_sections, section]
                    : structure.required_sections.filter((s) => s !== section),
                })
              }
            />
          ))}
        </Group>
        {structure.phases.map((phase, index) => (
          <Card key={index} withBorder radius="md" padding="sm">
            <Group justify="flex-end" gap={4} mb={4}>
              <ActionIcon
                variant="subtle"
                size="sm"
                disabled={index === 0}
                aria-label={translate('Move up')}
                onClick={() => move(index, -1)}
              >
                ↑
              </ActionIcon>
              <ActionIcon
                variant="subtle"
                size="sm"
                disabled={index === structure.phases.length - 1}
                aria-label={translate('Move down')}
                onClick={() => move(index, 1)}
              >
                ↓
              </ActionIcon>
              <CloseButton
                size="sm"
                aria-label={translate('Remove phase')}
                onClick={() => setPhases(structure.phases.filter((_, i) => i !== index))}
              />
            </Group>
            <PhaseEditor phase={phase} onChange={(next) => setPhases(structure.phases.map((p, i) => (i === index ? next : p)))} />
          </Card>
        ))}
        <Button
          variant="default"
          size="xs"
          onClick={() =>
            setPhases([
              ...structure.phases,
              { key: `phase_${structure.phases.length + 1}`, label: 'New phase', description: '', goals: [] },
            ])
          }
        >
          {translate('+ Add phase')}
        </Button>
        <DialogFooter error={save.error?.message} onCancel={onClose}>
          <Button
            loading={save.isPending}
            onClick={() => {
              if (!fields.name.trim()) {
                setNameError(translate('Name is required'));
                return;
              }
              setNameError(null);
              save.mutate();
            }}
          >
            {translate('Save template')}
          </Button>
        </DialogFooter>
      </Stack>
    </Modal>
  );
}
