import { useMemo } from 'react';
import { Button, Group, Select, TextInput } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { displayName } from '../../core/lib/displayName';
import { removeTemplate, scribeKeys } from './api';
import { ORIENTATIONS } from './form';
import { membersFor, type CaseType } from './intake.logic';
import { formatLabel, NOTE_FORMATS, type NoteFormat } from './note.logic';
import { type WorkspaceState } from './useWorkspace';

const CASE_TYPES: { value: CaseType; label: string }[] = [
  { value: 'individual', label: phrase('Individual') },
  { value: 'couple', label: phrase('Couple') },
  { value: 'family', label: phrase('Family') },
  { value: 'group', label: phrase('Group') },
];

/** Who the note is for and how it is written: the client, case type, format, speakers, orientation, template. */
export function WorkspaceClient({ ws }: { ws: WorkspaceState }) {
  const { confirm, dialogs } = useDialogs();
  const {
    form,
    setForm,
    set,
    linkedPatientId,
    setLinkedPatientId,
    newClientId,
    setNewClientId,
    clients,
    templates,
    template,
    setTemplateOpen,
    setNotice,
  } = ws;
  const queryClient = useQueryClient();
  const clientOptions = useMemo(
    () =>
      (clients.data ?? []).map((c) => ({
        value: String(c.id),
        label: displayName(c) || c.client_id || translate('Client {id}', { id: c.id }),
      })),
    [clients.data],
  );
  const formatOptions = [
    ...NOTE_FORMATS.map((f) => ({ value: f, label: formatLabel(f) })),
    ...(templates.data ?? []).map((t) => ({ value: `template:${t.id}`, label: translate('Custom: {name}', { name: t.name }) })),
  ];
  return (
    <>
      {dialogs}
      <Select
        label={translate('Client')}
        placeholder={translate('New client (created on save)')}
        searchable
        clearable
        data={clientOptions}
        value={linkedPatientId === null ? null : String(linkedPatientId)}
        onChange={(value) => setLinkedPatientId(value ? Number(value) : null)}
        nothingFoundMessage={translate('No client matches')}
      />
      {linkedPatientId === null && (
        <Group grow>
          <TextInput
            label={translate('First name')}
            value={form.newClientFirstName}
            onChange={(e) => set('newClientFirstName', e.currentTarget.value)}
          />
          <TextInput
            label={translate('Last name')}
            value={form.newClientLastName}
            onChange={(e) => set('newClientLastName', e.currentTarget.value)}
          />
          <TextInput label={translate('Client ID')} value={newClientId} onChange={(e) => setNewClientId(e.currentTarget.value)} />
        </Group>
      )}
      <Group grow>
        <Select
          label={translate('Case type')}
          data={CASE_TYPES.map((t) => ({ value: t.value, label: translate(t.label) }))}
          value={form.caseType}
          allowDeselect={false}
          onChange={(value) =>
            value && setForm((f) => ({ ...f, caseType: value as CaseType, members: membersFor(value as CaseType, f.members) }))
          }
        />
        <Select
          label={translate('Note format')}
          data={formatOptions}
          allowDeselect={false}
          value={form.customTemplateId ? `template:${form.customTemplateId}` : form.noteFormat}
          onChange={(value) => {
            if (!value) return;
            if (value.startsWith('template:')) {
              const chosen = templates.data?.find((t) => `template:${t.id}` === value);
              if (chosen) setForm((f) => ({ ...f, customTemplateId: String(chosen.id), noteFormat: chosen.base_format as NoteFormat }));
            } else setForm((f) => ({ ...f, noteFormat: value as NoteFormat, customTemplateId: '' }));
          }}
        />
      </Group>
      {form.members.length > 0 && (
        <Group grow>
          {form.members.map((member, i) => (
            <TextInput
              key={i}
              label={translate('Speaker {n}', { n: i + 1 })}
              value={member}
              onChange={(e) => {
                const value = e.currentTarget.value;
                setForm((f) => ({ ...f, members: f.members.map((m, j) => (j === i ? value : m)) }));
              }}
            />
          ))}
        </Group>
      )}
      {/* Half the column is too narrow for the template buttons' words: they go below instead. */}
      <Group align="flex-end" gap="xs">
        <Select
          label={translate('Therapeutic orientation')}
          data={ORIENTATIONS}
          value={form.therapeuticOrientation}
          allowDeselect={false}
          onChange={(value) => value && set('therapeuticOrientation', value)}
          style={{ flex: '1 1 180px' }}
        />
        <Group gap="xs" justify="flex-end">
          <Button variant="subtle" size="xs" onClick={() => setTemplateOpen(true)}>
            {translate('Learn a note template')}
          </Button>
          {template && (
            <Button
              variant="subtle"
              color="red"
              size="xs"
              onClick={async () => {
                const sure = await confirm({
                  title: translate('Remove template'),
                  message: translate('Remove this custom note template?'),
                  confirmLabel: translate('Remove template'),
                  danger: true,
                });
                if (!sure) return;
                try {
                  await removeTemplate(template.id);
                  set('customTemplateId', '');
                  await queryClient.invalidateQueries({ queryKey: scribeKeys.templates() });
                } catch (error) {
                  setNotice({ tone: 'red', text: error instanceof Error ? error.message : translate('Something went wrong') });
                }
              }}
            >
              {translate('Remove template')}
            </Button>
          )}
        </Group>
      </Group>
    </>
  );
}
