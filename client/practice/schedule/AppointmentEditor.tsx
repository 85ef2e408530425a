import { Anchor, Button, Checkbox, Group, Modal, SimpleGrid, Stack, Text, TextInput } from '@mantine/core';
import { DateTime } from 'luxon';
import { useState } from 'react';
import { RequestError } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import type { useDialogs } from '../../core/lib/dialogs';
import { createAppointment, newMeetLink, updateAppointment } from './api';
import { useChoice } from './useChoice';
import { isHourMinute, localToInstant } from './calendar.logic';
import { AppointmentFields, trimmedOrNull, useAppointmentDraft } from './AppointmentFields';
import type { Appointment, ClientOption, ScheduleProfile } from './types';
import { DateField } from '../../core/ui/CalendarFields';
import { DialogFooter } from '../../core/ui/DialogFooter';

export interface EditorTarget {
  appointment?: Appointment;
  date?: string;
  time?: string;
  patientId?: number | null;
  duration?: number;
  /** A caller not yet on file: the new-client form opens with this number filled in. */
  newClientPhone?: string;
  /** The waitlist entry this booking fills; the service closes it only if the booking is saved. */
  waitlistEntryId?: number;
}

const NEW_CLIENT = 'new';
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

type Dialogs = ReturnType<typeof useDialogs>;

interface Props {
  target: EditorTarget;
  clients: ClientOption[];
  profile: ScheduleProfile | null;
  dialogs: Dialogs;
  onClose: () => void;
  onSaved: (items: Appointment[], newClient: boolean) => void;
  onChanged: (item: Appointment) => void;
}

function conflictLines(conflicts: { scheduled_start?: string; display_name?: string }[]): string {
  return conflicts
    .map((c) => {
      const start = c.scheduled_start ? DateTime.fromISO(c.scheduled_start).toLocal().toFormat('ccc, LLL d, h:mm a') : '';
      return `• ${start}, ${c.display_name ?? ''}`;
    })
    .join('\n');
}

/**
 * Saves through the service's checks: an out-of-state warning asks for a reason, an overlap asks
 * whether to book anyway; each answer repeats the save with what was decided so far. The phone
 * asks its overlap question in one short line (`overlapQuestion`) instead of listing the conflicts.
 */
export async function saveWithChecks(
  send: (extra: { force: boolean; jurisdictionOverrideReason: string | null }) => Promise<Appointment[]>,
  dialogs: Dialogs,
  options: { overlapQuestion?: string } = {},
): Promise<Appointment[] | string> {
  let force = false;
  let reason: string | null = null;
  for (let attempt = 0; attempt < 4; attempt += 1) {
    try {
      return await send({ force, jurisdictionOverrideReason: reason });
    } catch (error) {
      if (!(error instanceof RequestError)) return translate('Save failed');
      const body = (error.body ?? {}) as { code?: string; conflicts?: unknown; jurisdiction?: { message?: string } };
      if (error.status === 409 && body.code === 'JURISDICTION_WARNING') {
        const typed = await dialogs.prompt({
          title: translate('Outside your states'),
          message: `${body.jurisdiction?.message ?? ''} ${translate(
            "A session counts as happening where your client is. If you're sure you can see this client, type why — it's saved on the appointment as your record.",
          )}`,
          label: translate('Leave blank to cancel.'),
        });
        if (!typed || !typed.trim()) return translate('Booking cancelled. Add the state under Settings if you are authorized there.');
        reason = typed.trim();
        continue;
      }
      if (error.status === 409 && !force && options.overlapQuestion) {
        const yes = await dialogs.confirm({
          title: translate('Overlapping appointment'),
          message: options.overlapQuestion,
          confirmLabel: translate('Schedule anyway'),
        });
        if (!yes) return translate('Pick a different time, or confirm to book anyway.');
        force = true;
        continue;
      }
      if (error.status === 409 && body.code === 'APPOINTMENT_CONFLICT' && Array.isArray(body.conflicts)) {
        const yes = await dialogs.confirm({
          title: translate('This time overlaps with:'),
          message: (
            <Stack gap="xs">
              <Text size="sm" style={{ whiteSpace: 'pre-line' }}>
                {conflictLines(body.conflicts as { scheduled_start?: string; display_name?: string }[])}
              </Text>
              <Text size="sm">
                {translate('Book anyway? (Use this for couple/family sessions where each partner has their own appointment.)')}
              </Text>
            </Stack>
          ),
          confirmLabel: translate('Book anyway'),
        });
        if (!yes) return translate('Pick a different time, or confirm to book anyway.');
        force = true;
        continue;
      }
      return error.message || translate('Save failed');
    }
  }
  return translate('Save failed');
}

export function AppointmentEditor({ target, clients, profile, dialogs, onClose, onSaved, onChanged }: Props) {
  const existing = target.appointment;
  const startLocal = existing ? DateTime.fromISO(existing.scheduled_start).toLocal() : null;
  const defaultTime = isHourMinute(profile?.working_hours?.start) ? profile!.working_hours!.start : '09:00';
  const [draft, change] = useAppointmentDraft(() => ({
    patient: existing?.patient_id
      ? String(existing.patient_id)
      : target.patientId
        ? String(target.patientId)
        : target.newClientPhone !== undefined
          ? NEW_CLIENT
          : null,
    type: existing?.appointment_type ?? profile?.default_appointment_type ?? 'individual',
    date: startLocal?.toISODate() ?? target.date ?? DateTime.local().toISODate()!,
    time: startLocal?.toFormat('HH:mm') ?? target.time ?? defaultTime,
    duration: String(existing?.duration_minutes ?? target.duration ?? profile?.default_session_duration ?? 50),
    location: existing?.location ?? '',
    notes: existing?.notes ?? '',
  }));
  const { patient, type, date, time, duration, location, notes } = draft;
  const [weekly, setWeekly] = useState(false);
  const [until, setUntil] = useState('');
  const [newClient, setNewClient] = useState({ first_name: '', last_name: '', phone: target.newClientPhone ?? '', email: '' });
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [meet, setMeet] = useState(existing?.meet_url ?? null);
  const [copied, setCopied] = useState(false);
  const isBlock = existing?.appointment_type === 'calendar_block';
  const { choose, element: choiceDialog } = useChoice();

  const save = async () => {
    setError(null);
    if (!isBlock && !patient) return setError(translate('Please select a client.'));
    if (!date || !isHourMinute(time)) return setError(translate('Date and time required.'));
    const isNew = patient === NEW_CLIENT;
    if (isNew) {
      if (!newClient.first_name.trim() && !newClient.last_name.trim())
        return setError(translate('Add at least a first or last name for the new client.'));
      if (newClient.email.trim() && !EMAIL.test(newClient.email.trim()))
        return setError(translate("That email doesn't look right. Double-check and try again."));
    }
    const start = localToInstant(date, time);
    if (!start) return setError(translate('Date and time required.'));
    if (weekly && until && until < date) return setError(translate('The end date must be on or after the first session.'));
    let scope: 'single' | 'following' = 'single';
    if (existing && (existing.recurrence_rule || existing.recurrence_parent_id)) {
      const choice = await choose({
        title: translate('Save recurring session'),
        choices: [
          { value: 'single', label: translate('Save this session only') },
          { value: 'following', label: translate('Save this and future sessions') },
        ],
        cancelLabel: translate('Keep editing'),
      });
      if (choice === null) return;
      scope = choice === 'following' ? 'following' : 'single';
    }
    setSaving(true);
    const result = await saveWithChecks(
      (extra) =>
        existing
          ? updateAppointment(existing.id, {
              scope,
              appointment_type: type,
              scheduled_start: start,
              duration_minutes: Number(duration) || 50,
              location: trimmedOrNull(location),
              notes: trimmedOrNull(notes),
              ...extra,
            })
          : createAppointment({
              ...(isNew ? {} : { patientId: Number(patient) }),
              ...(isNew
                ? {
                    newPatient: {
                      first_name: trimmedOrNull(newClient.first_name),
                      last_name: trimmedOrNull(newClient.last_name),
                      phone: trimmedOrNull(newClient.phone),
                      email: trimmedOrNull(newClient.email),
                    },
                  }
                : {}),
              appointmentType: type,
              scheduledStart: start,
              durationMinutes: Number(duration) || 50,
              location: trimmedOrNull(location),
              notes: trimmedOrNull(notes),
              recurrenceRule: weekly ? 'WEEKLY' : null,
              ...(weekly && until ? { recurrenceUntil: until } : {}),
              ...(target.waitlistEntryId ? { waitlistEntryId: target.waitlistEntryId } : {}),
              ...extra,
            }),
      dialogs,
    );
    setSaving(false);
    // A failed save leaves the editor open with everything typed.
    if (typeof result === 'string') return setError(result);
    onSaved(result, isNew);
  };

  const regenerate = async () => {
    if (!existing) return;
    if (
      meet &&
      !(await dialogs.confirm({
        title: translate('Regenerate link'),
        message: translate('Generate a fresh Meet link? The old link will stop working.'),
      }))
    )
      return;
    try {
      const updated = await newMeetLink(existing.id, meet ? translate('Could not regenerate link') : translate('Could not generate link'));
      if (updated) {
        setMeet(updated.meet_url ?? null);
        onChanged(updated);
      }
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not generate link'));
    }
  };

  const clientOptions = [
    { value: '', label: translate('Select a client...'), disabled: true },
    ...(existing ? [] : [{ value: NEW_CLIENT, label: translate('＋ Add new client...') }]),
    ...clients.map((client) => ({ value: String(client.id), label: client.name })),
    ...(existing?.patient_id && !clients.some((c) => c.id === existing.patient_id)
      ? [{ value: String(existing.patient_id), label: existing.display_name }]
      : []),
  ];

  return (
    <Modal opened onClose={onClose} title={existing ? translate('Edit appointment') : translate('New appointment')} size="lg" centered>
      {choiceDialog}
      <Stack gap="sm" data-testid="appointment-editor">
        {isBlock && <Text fw={600}>{existing?.display_name}</Text>}
        <AppointmentFields
          draft={draft}
          onChange={change}
          clients={clients}
          clientOptions={clientOptions}
          lockClient={Boolean(existing)}
          clientDescription={
            existing
              ? translate("Reassigning a saved appointment to a different client isn't supported here, delete and recreate.")
              : undefined
          }
          withoutClient={isBlock}
          afterClient={
            patient === NEW_CLIENT && (
              <Stack gap="xs" p="sm" style={{ border: '1px solid var(--nuvo-line)', borderRadius: 8 }}>
                <Text size="sm" c="dimmed">
                  {translate("We'll create the profile when you save. You can fill in the rest later from Patients.")}
                </Text>
                <SimpleGrid cols={2}>
                  {(['first_name', 'last_name', 'phone', 'email'] as const).map((key) => (
                    <TextInput
                      key={key}
                      label={translate({ first_name: 'First name', last_name: 'Last name', phone: 'Phone', email: 'Email' }[key])}
                      value={newClient[key]}
                      onChange={(event) => {
                        const value = event.currentTarget.value;
                        setNewClient((current) => ({ ...current, [key]: value }));
                      }}
                    />
                  ))}
                </SimpleGrid>
              </Stack>
            )
          }
        />
        {!existing && (
          <Stack gap={4}>
            <Checkbox label={translate('Repeat weekly')} checked={weekly} onChange={(e) => setWeekly(e.currentTarget.checked)} />
            {weekly && (
              <DateField
                label={translate('Ends on')}
                description={translate("(optional - leave blank for ongoing; we'll seed 6 months of slots)")}
                min={date}
                value={until}
                onChange={setUntil}
              />
            )}
          </Stack>
        )}
        {existing && !isBlock && (
          <Group gap="xs">
            {meet ? (
              <>
                <Text size="sm" style={{ wordBreak: 'break-all' }}>
                  {meet}
                </Text>
                <Button
                  size="xs"
                  variant="default"
                  onClick={() => {
                    void copyText(meet).then((copiedIt) => {
                      if (!copiedIt) return setError(translate('Could not copy the link to clipboard.'));
                      setCopied(true);
                      window.setTimeout(() => setCopied(false), 1500);
                    });
                  }}
                >
                  {copied ? translate('Copied!') : translate('Copy')}
                </Button>
                <Anchor component="button" size="sm" onClick={() => void regenerate()}>
                  {translate('Regenerate link')}
                </Anchor>
              </>
            ) : (
              <Button size="xs" variant="light" onClick={() => void regenerate()}>
                {translate('Generate Google Meet link')}
              </Button>
            )}
          </Group>
        )}
        <DialogFooter error={error} onCancel={onClose} cancelLabel={phrase('Close')}>
          <Button onClick={() => void save()} loading={saving}>
            {translate('Save')}
          </Button>
        </DialogFooter>
      </Stack>
    </Modal>
  );
}
