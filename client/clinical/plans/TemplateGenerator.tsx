import { Badge, Button, Group, Modal, Select, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { DialogFooter } from '../../core/ui/DialogFooter';
import { generateTemplate, saveTemplate, type TemplateDraftFields } from './api';
import { DISCIPLINE_LABELS, normalizeStructure, STRUCTURE_LABELS } from './plan.logic';
import { TemplateStructureView } from './TemplateStructureView';

/** Step one asks what the template is for; step two shows the draft to edit and keep, or discard. */
export function TemplateGenerator({
  discipline,
  opened,
  onClose,
  onSaved,
}: {
  discipline: string | null;
  opened: boolean;
  onClose(): void;
  onSaved(): void;
}) {
  const [input, setInput] = useState({ presenting_concern: '', discipline, structure_type: 'three_phase', notes: '' });
  const [draft, setDraft] = useState<{ fields: TemplateDraftFields; source: string } | null>(null);
  const generate = useMutation({
    mutationFn: () => generateTemplate(input),
    onSuccess: (answer) => setDraft({ fields: answer.draft, source: answer.source }),
  });
  const save = useMutation({
    mutationFn: (fields: TemplateDraftFields) =>
      saveTemplate(null, { ...fields, structure_json: normalizeStructure(fields.structure_json) }),
    onSuccess: () => {
      setDraft(null);
      onSaved();
    },
  });
  return (
    <Modal opened={opened} onClose={onClose} size="lg" title={translate('AI template generator')}>
      {!draft ? (
        <Stack gap="sm">
          <TextInput
            label={translate('Presenting concern')}
            required
            value={input.presenting_concern}
            onChange={(e) => setInput({ ...input, presenting_concern: e.currentTarget.value })}
          />
          <Group grow>
            <Select
              label={translate('Discipline')}
              data={[
                { value: 'any', label: translate('Any') },
                ...Object.entries(DISCIPLINE_LABELS).map(([value, label]) => ({ value, label: translate(label) })),
              ]}
              value={input.discipline ?? 'any'}
              allowDeselect={false}
              onChange={(v) => setInput({ ...input, discipline: v === 'any' ? null : v })}
            />
            <Select
              label={translate('Structure')}
              data={Object.entries(STRUCTURE_LABELS).map(([value, label]) => ({ value, label: translate(label) }))}
              value={input.structure_type}
              allowDeselect={false}
              onChange={(v) => v && setInput({ ...input, structure_type: v })}
            />
          </Group>
          <Textarea
            label={translate('Notes')}
            autosize
            minRows={2}
            value={input.notes}
            onChange={(e) => setInput({ ...input, notes: e.currentTarget.value })}
          />
          <DialogFooter error={generate.error?.message} onCancel={onClose}>
            <Button disabled={!input.presenting_concern.trim()} loading={generate.isPending} onClick={() => generate.mutate()}>
              {translate('Generate draft')}
            </Button>
          </DialogFooter>
        </Stack>
      ) : (
        <Stack gap="sm">
          <Group gap="xs">
            <Text size="sm">{translate('Draft source:')}</Text>
            <Badge variant="light" color={draft.source === 'ai' ? 'violet' : 'gray'}>
              {draft.source === 'ai' ? translate('AI') : translate('Fallback')}
            </Badge>
          </Group>
          <TextInput
            label={translate('Name')}
            required
            value={draft.fields.name}
            onChange={(e) => setDraft({ ...draft, fields: { ...draft.fields, name: e.currentTarget.value } })}
          />
          <TextInput
            label={translate('Presenting concern')}
            value={draft.fields.presenting_concern}
            onChange={(e) => setDraft({ ...draft, fields: { ...draft.fields, presenting_concern: e.currentTarget.value } })}
          />
          <Textarea
            label={translate('Description')}
            autosize
            minRows={2}
            value={draft.fields.description}
            onChange={(e) => setDraft({ ...draft, fields: { ...draft.fields, description: e.currentTarget.value } })}
          />
          <TemplateStructureView structure={draft.fields.structure_json} />
          <DialogFooter error={save.error?.message} onCancel={() => setDraft(null)} cancelLabel="Discard">
            <Button disabled={!draft.fields.name.trim()} loading={save.isPending} onClick={() => save.mutate(draft.fields)}>
              {translate('Save as my template')}
            </Button>
          </DialogFooter>
        </Stack>
      )}
    </Modal>
  );
}
