import { ActionIcon, Button, Checkbox, Group, Select, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import type { ChartPanelProps } from '../chart';
import { recordKeys, send, type Checklist, type ChecklistTemplate } from './api';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';

const lines = (text: string) =>
  text
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean);

/** Clinician-only checklists, from a template or blank; ticking sends the whole list. */
export function ChecklistsPanel({ patient }: ChartPanelProps) {
  const { query, act } = usePanelData<{ checklists: Checklist[] }>(patient.id, 'checklists', `/patients/${patient.id}/checklists`);
  const templates = usePanelData<{ templates: ChecklistTemplate[] }>(patient.id, 'checklist-templates', '/checklist-templates');
  const queryClient = useQueryClient();
  const [adding, setAdding] = useState(false);
  const [draft, setDraft] = useState({ title: '', items: '' });
  const [saveAsTemplate, setSaveAsTemplate] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const path = `/patients/${patient.id}/checklists`;
  const checklists = query.data?.checklists ?? [];
  const templateList = templates.query.data?.templates ?? [];

  const chooseTemplate = (name: string | null) => {
    const template = templateList.find((t) => t.name === name);
    if (template) setDraft({ title: template.name, items: template.items.map((i) => i.text).join('\n') });
  };
  const add = async () => {
    const items = lines(draft.items).map((text) => ({ text, done: false }));
    let failed = await act(() => send('POST', path, { title: draft.title, items }, phrase('Could not add.')), phrase('Could not add.'));
    if (!failed && saveAsTemplate)
      failed = await templates.act(
        () => send('POST', '/checklist-templates', { name: draft.title, items }, phrase('Could not add.')),
        phrase('Could not add.'),
      );
    setError(failed);
    if (!failed) {
      setAdding(false);
      setDraft({ title: '', items: '' });
      setSaveAsTemplate(false);
    }
  };
  const tick = async (checklist: Checklist, index: number, done: boolean) => {
    const items = checklist.items.map((item, i) => (i === index ? { ...item, done } : item));
    // Ticked at once; a refusal reloads the list, so it shows what is stored again.
    queryClient.setQueryData<{ checklists: Checklist[] }>(recordKeys.panel(patient.id, 'checklists'), (old) =>
      old ? { checklists: old.checklists.map((c) => (c.id === checklist.id ? { ...c, items } : c)) } : old,
    );
    setError(
      await act(() => send('PATCH', `${path}/${checklist.id}`, { items }, phrase('Could not update.')), phrase('Could not update.')),
    );
  };
  const remove = async (checklist: Checklist) =>
    setError(
      await act(() => send('DELETE', `${path}/${checklist.id}`, undefined, phrase('Could not delete.')), phrase('Could not delete.')),
    );
  const removeTemplate = async (template: ChecklistTemplate) =>
    setError(
      await templates.act(
        () => send('DELETE', `/checklist-templates/${template.id}`, undefined, phrase('Could not delete.')),
        phrase('Could not delete.'),
      ),
    );

  return (
    <PanelCard
      title={translate('Checklists')}
      subtitle={translate('Reusable, clinician-only checklists. Never shown to clients.')}
      count={checklists.length}
      testId="checklists-panel"
      state={query}
      actions={
        !adding && (
          <Button size="xs" variant="light" onClick={() => setAdding(true)}>
            {translate('New checklist')}
          </Button>
        )
      }
    >
      {adding && (
        <Stack gap="xs">
          <Select
            size="xs"
            label={translate('Start from a template')}
            placeholder={translate('Blank')}
            data={templateList.map((t) => t.name)}
            onChange={chooseTemplate}
            clearable
          />
          <TextInput
            label={translate('Title')}
            value={draft.title}
            onChange={(e) => setDraft({ ...draft, title: e.currentTarget.value })}
          />
          <Textarea
            label={translate('Items, one per line')}
            autosize
            minRows={3}
            value={draft.items}
            onChange={(e) => setDraft({ ...draft, items: e.currentTarget.value })}
          />
          <Checkbox
            size="xs"
            label={translate('Also save as a template')}
            checked={saveAsTemplate}
            onChange={(e) => setSaveAsTemplate(e.currentTarget.checked)}
          />
          <Group gap="xs">
            <Button size="xs" disabled={!draft.title.trim() || lines(draft.items).length === 0} onClick={() => void add()}>
              {translate('Add checklist')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setAdding(false)}>
              {translate('Cancel')}
            </Button>
          </Group>
          {templateList.some((t) => t.id > 0) && (
            <Stack gap={2}>
              <Text size="xs" c="dimmed">
                {translate('Your templates')}
              </Text>
              {templateList
                .filter((t) => t.id > 0)
                .map((template) => (
                  <Group key={template.id} gap={4}>
                    <Text size="xs">{template.name}</Text>
                    <ActionIcon
                      size="xs"
                      variant="subtle"
                      color="red"
                      aria-label={translate('Delete template')}
                      onClick={() => void removeTemplate(template)}
                    >
                      ×
                    </ActionIcon>
                  </Group>
                ))}
            </Stack>
          )}
        </Stack>
      )}
      <ActionError message={error} />
      {checklists.length === 0 && !adding && <EmptyLine>{translate('No checklists yet.')}</EmptyLine>}
      {checklists.map((checklist) => (
        <Stack key={checklist.id} gap={4}>
          <Group justify="space-between">
            <Text size="sm" fw={600}>
              {checklist.title}{' '}
              <Text span size="xs" c="dimmed">
                {translate('{done} of {total}', { done: checklist.items.filter((i) => i.done).length, total: checklist.items.length })}
              </Text>
            </Text>
            <Button size="compact-xs" variant="subtle" color="red" onClick={() => void remove(checklist)}>
              {translate('Delete')}
            </Button>
          </Group>
          {checklist.items.map((item, index) => (
            <Checkbox
              key={index}
              size="xs"
              label={item.text}
              checked={item.done}
              onChange={(e) => void tick(checklist, index, e.currentTarget.checked)}
            />
          ))}
        </Stack>
      ))}
    </PanelCard>
  );
}

export default ChecklistsPanel;
