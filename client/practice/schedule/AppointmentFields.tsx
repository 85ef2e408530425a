import { Select, SimpleGrid, Textarea, TextInput } from '@mantine/core';
import { useState, type ReactNode } from 'react';
import { translate } from '../../core/i18n';
import { DateField, TimeField } from '../../core/ui/CalendarFields';
import { APPOINTMENT_TYPES, typeForClient } from './present.logic';
import type { ClientOption } from './types';

export const DURATIONS = [30, 45, 50, 60, 90];

/** What the desktop editor and the phone's sheet both ask for, as the fields hold it. */
export interface AppointmentDraft {
  patient: string | null;
  type: string;
  date: string;
  time: string;
  duration: string;
  location: string;
  notes: string;
}

export function useAppointmentDraft(initial: () => AppointmentDraft) {
  const [draft, setDraft] = useState<AppointmentDraft>(initial);
  const change = (patch: Partial<AppointmentDraft>) => setDraft((current) => ({ ...current, ...patch }));
  return [draft, change] as const;
}

/** Blank text travels as null, so the service never stores an empty location or note. */
export const trimmedOrNull = (value: string) => value.trim() || null;

interface Props {
  draft: AppointmentDraft;
  onChange: (patch: Partial<AppointmentDraft>) => void;
  clients: ClientOption[];
  /** Options beyond the client list (the editor's "new client" entry); the phone passes none. */
  clientOptions?: { value: string; label: string; disabled?: boolean }[];
  /** A saved appointment keeps its client; picking one on a new appointment sets the type from it. */
  lockClient?: boolean;
  clientDescription?: string;
  /** Calendar blocks have neither client nor type. */
  withoutClient?: boolean;
  /** Between the client and the rest (the editor's new-client form). */
  afterClient?: ReactNode;
  /** The phone's narrower layout: the date on its own line, "Start time" beside the length. */
  compact?: boolean;
}

export function AppointmentFields({
  draft,
  onChange,
  clients,
  clientOptions,
  lockClient = false,
  clientDescription,
  withoutClient = false,
  afterClient,
  compact = false,
}: Props) {
  const durations = [...new Set([...DURATIONS, Number(draft.duration)])].sort((a, b) => a - b).map(String);
  const durationField = (
    <Select
      label={translate('Duration')}
      data={durations.map((d) => ({ value: d, label: translate('{minutes} min', { minutes: d }) }))}
      value={draft.duration}
      onChange={(value) => value && onChange({ duration: value })}
      allowDeselect={false}
    />
  );
  const clientList = clients.map((client) => ({ value: String(client.id), label: client.name }));
  return (
    <>
      {!withoutClient && (
        <Select
          label={translate('Client')}
          data={clientOptions ? clientOptions : clientList}
          value={clientOptions ? (draft.patient ?? '') : draft.patient}
          placeholder={clientOptions ? undefined : translate('Select a client...')}
          searchable
          nothingFoundMessage={translate('No clients match.')}
          disabled={lockClient}
          description={clientDescription}
          onChange={(value) => {
            const client = clients.find((c) => String(c.id) === value);
            onChange({ patient: value || null, ...(!lockClient && client ? { type: typeForClient(client.concerns) } : {}) });
          }}
        />
      )}
      {afterClient}
      {!withoutClient && (
        <Select
          label={translate('Type')}
          data={APPOINTMENT_TYPES.map((t) => ({ value: t.value, label: translate(t.label) }))}
          value={draft.type}
          onChange={(value) => value && onChange({ type: value })}
          allowDeselect={false}
        />
      )}
      {compact ? (
        <>
          <DateField label={translate('Date')} value={draft.date} onChange={(date) => onChange({ date })} />
          <SimpleGrid cols={2} spacing="xs">
            <TimeField label={translate('Start time')} value={draft.time} onChange={(time) => onChange({ time })} />
            {durationField}
          </SimpleGrid>
        </>
      ) : (
        <SimpleGrid cols={3}>
          <DateField label={translate('Date')} value={draft.date} onChange={(date) => onChange({ date })} />
          <TimeField label={translate('Time')} value={draft.time} onChange={(time) => onChange({ time })} />
          {durationField}
        </SimpleGrid>
      )}
      <TextInput
        label={translate('Location')}
        placeholder={translate('Office, telehealth, etc.')}
        value={draft.location}
        onChange={(e) => onChange({ location: e.currentTarget.value })}
      />
      <Textarea
        label={translate('Notes')}
        autosize
        minRows={2}
        value={draft.notes}
        onChange={(e) => onChange({ notes: e.currentTarget.value })}
      />
    </>
  );
}
