import { ActionIcon, Badge, Button, Group, Select, Stack, Text, TextInput } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { DateField } from '../../core/ui/CalendarFields';
import type { ChartPanelProps } from '../chart';
import { send, type Contact } from './api';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';
import { ROI_COLOR } from './records.logic';

const ROI_LABEL: Record<string, string> = {
  none: phrase('No release'),
  requested: phrase('Requested'),
  active: phrase('Active'),
  expired: phrase('Expired'),
  revoked: phrase('Revoked'),
};

/** People around the client and whether a release lets the clinician speak with them. */
export function ContactsPanel({ patient }: ChartPanelProps) {
  const { query, act, busy } = usePanelData<{ contacts: Contact[]; types: Record<string, string> }>(
    patient.id,
    'contacts',
    `/patients/${patient.id}/contacts`,
  );
  const { confirm, dialogs } = useDialogs();
  const [adding, setAdding] = useState(false);
  const [draft, setDraft] = useState({ contact_type: 'emergency', name: '', relationship: '', phone: '' });
  const [granting, setGranting] = useState<{ id: number; expires: string } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const path = `/patients/${patient.id}/contacts`;
  const contacts = query.data?.contacts ?? [];
  const types = Object.entries(query.data?.types ?? {}).map(([value, label]) => ({ value, label: translate(label) }));

  const add = async () => {
    const failed = await act(
      () => send('POST', path, { ...draft, roi_status: 'none' }, phrase('Could not add.')),
      phrase('Could not add.'),
    );
    setError(failed);
    if (!failed) {
      setAdding(false);
      setDraft({ contact_type: 'emergency', name: '', relationship: '', phone: '' });
    }
  };
  const setRoi = async (contact: Contact, status: string, expires?: string) => {
    if (status === 'active' && expires === undefined) return setGranting({ id: contact.id, expires: '' });
    setGranting(null);
    const body = status === 'active' ? { roi_status: status, roi_expires_on: expires || null } : { roi_status: status };
    setError(await act(() => send('PATCH', `${path}/${contact.id}`, body, phrase('Could not update.')), phrase('Could not update.')));
  };
  const remove = async (contact: Contact) => {
    if (!(await confirm({ title: translate('Delete contact'), message: translate('Delete this contact?'), danger: true }))) return;
    setError(await act(() => send('DELETE', `${path}/${contact.id}`, undefined, phrase('Delete failed')), phrase('Delete failed')));
  };

  return (
    <PanelCard
      title={translate('Contacts & ROI')}
      subtitle={translate('Who the client has allowed you to speak with, and until when.')}
      count={contacts.length}
      testId="contacts-panel"
      state={query}
      actions={
        !adding && (
          <Button size="xs" variant="light" onClick={() => setAdding(true)}>
            {translate('Add contact')}
          </Button>
        )
      }
    >
      {dialogs}
      {adding && (
        <Stack gap="xs">
          <Group grow>
            <Select
              label={translate('Type')}
              data={types}
              value={draft.contact_type}
              allowDeselect={false}
              onChange={(v) => setDraft({ ...draft, contact_type: v ?? 'emergency' })}
            />
            <TextInput
              label={translate('Name')}
              required
              value={draft.name}
              onChange={(e) => setDraft({ ...draft, name: e.currentTarget.value })}
            />
          </Group>
          <Group grow>
            <TextInput
              label={translate('Relationship')}
              value={draft.relationship}
              onChange={(e) => setDraft({ ...draft, relationship: e.currentTarget.value })}
            />
            <TextInput
              label={translate('Phone')}
              value={draft.phone}
              onChange={(e) => setDraft({ ...draft, phone: e.currentTarget.value })}
            />
          </Group>
          <Group gap="xs">
            <Button size="xs" loading={busy} disabled={!draft.name.trim()} onClick={() => void add()}>
              {translate('Save contact')}
            </Button>
            <Button size="xs" variant="default" onClick={() => setAdding(false)}>
              {translate('Cancel')}
            </Button>
          </Group>
        </Stack>
      )}
      <ActionError message={error} />
      {contacts.length === 0 && !adding && <EmptyLine>{translate('No contacts yet.')}</EmptyLine>}
      {contacts.map((contact) => (
        <Stack key={contact.id} gap={4} data-testid="contact-row">
          <Group justify="space-between" wrap="nowrap" align="flex-start">
            <div>
              <Group gap="xs">
                <Text size="sm" fw={600}>
                  {contact.name}
                </Text>
                <Badge size="xs" variant="light" color={ROI_COLOR[contact.roi_status] ?? 'gray'} data-testid="roi-status">
                  {translate(ROI_LABEL[contact.roi_status] ?? contact.roi_status)}
                </Badge>
              </Group>
              <Text size="xs" c="dimmed">
                {[translate(query.data?.types[contact.contact_type] ?? contact.contact_type), contact.relationship, contact.phone]
                  .filter(Boolean)
                  .join(' · ')}
                {contact.roi_expires_on && contact.roi_status !== 'none'
                  ? ` · ${translate('release ends {date}', { date: formatCalendarDate(contact.roi_expires_on) })}`
                  : ''}
              </Text>
            </div>
            <Group gap={4} wrap="nowrap">
              <Select
                size="xs"
                w={130}
                aria-label={translate('Release status')}
                data={Object.entries(ROI_LABEL).map(([value, label]) => ({ value, label: translate(label) }))}
                value={contact.roi_status}
                allowDeselect={false}
                onChange={(value) => value && value !== contact.roi_status && void setRoi(contact, value)}
              />
              <ActionIcon variant="subtle" color="red" aria-label={translate('Delete contact')} onClick={() => void remove(contact)}>
                ×
              </ActionIcon>
            </Group>
          </Group>
          {granting?.id === contact.id && (
            <Group gap="xs" align="flex-end">
              <DateField
                label={translate('Release ends (optional)')}
                size="xs"
                value={granting.expires}
                onChange={(expires) => setGranting({ id: contact.id, expires })}
              />
              <Button size="xs" onClick={() => void setRoi(contact, 'active', granting.expires)}>
                {translate('Grant release')}
              </Button>
              <Button size="xs" variant="default" onClick={() => setGranting(null)}>
                {translate('Cancel')}
              </Button>
            </Group>
          )}
        </Stack>
      ))}
    </PanelCard>
  );
}

export default ContactsPanel;
