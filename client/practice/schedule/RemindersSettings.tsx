import { Button, Checkbox, Group, Stack, Switch, Text, Textarea } from '@mantine/core';
import { useEffect, useState } from 'react';
import { getJson, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { toggleOffset } from './present.logic';
import { TimeField } from '../../core/ui/CalendarFields';
import { Note, Section, bad, ok } from './settingsSection';

const OFFSETS: [number, string][] = [
  [10080, phrase('1 week')],
  [2880, phrase('2 days')],
  [1440, phrase('24 hours')],
  [120, phrase('2 hours')],
  [60, phrase('1 hour')],
  [30, phrase('30 min')],
];

interface Reminders {
  enabled: boolean;
  offsets: number[];
  quiet_start: string;
  quiet_end: string;
  template: string;
}

/** What a service answer leaves out takes the documented default instead of breaking the page. */
const REMINDER_DEFAULTS: Reminders = {
  enabled: true,
  offsets: [1440, 120],
  quiet_start: '21:00',
  quiet_end: '08:00',
  template: 'Reminder: you have an appointment with {practice} on {date} at {time}.',
};

export function withReminderDefaults(settings: Partial<Reminders> | null | undefined): Reminders {
  const merged = { ...REMINDER_DEFAULTS, ...(settings ?? {}) };
  return { ...merged, offsets: Array.isArray(merged.offsets) ? merged.offsets : REMINDER_DEFAULTS.offsets };
}

export function RemindersSection() {
  const [settings, setSettings] = useState<Reminders | null>(null);
  const [max, setMax] = useState(4);
  const [note, setNote] = useState<Note>(null);
  useEffect(() => {
    getJson<{ settings: Reminders; max_offsets?: number }>('/agent/reminder-settings', { fallback: phrase('Could not load') })
      .then((body) => {
        setSettings(withReminderDefaults(body.settings));
        setMax(body.max_offsets ?? 4);
      })
      .catch((error: unknown) => setNote(bad(error, 'Could not load')));
  }, []);
  if (!settings)
    return (
      <Section title={translate('SMS reminders')}>
        {note ? <Note note={note} /> : <Text c="dimmed">{translate('Loading...')}</Text>}
      </Section>
    );
  const save = async () => {
    try {
      await sendJson('PUT', '/agent/reminder-settings', settings, { fallback: phrase('Failed to save reminder settings') });
      setNote(ok('Saved.'));
    } catch (error) {
      setNote(bad(error, 'Failed to save reminder settings'));
    }
  };
  return (
    <Section title={translate('SMS reminders')}>
      <Stack gap="sm">
        <Switch
          label={translate('Send reminder texts')}
          checked={settings.enabled}
          onChange={(e) => setSettings({ ...settings, enabled: e.currentTarget.checked })}
        />
        <Group gap="xs">
          {OFFSETS.map(([minutes, label]) => {
            const on = settings.offsets.includes(minutes);
            return (
              <Checkbox
                key={minutes}
                label={translate(label)}
                checked={on}
                disabled={!on && settings.offsets.length >= max}
                onChange={() => setSettings({ ...settings, offsets: toggleOffset(settings.offsets, minutes, max) })}
              />
            );
          })}
        </Group>
        {settings.offsets.length === 0 && (
          <Text size="sm" c="orange">
            {translate("Pick at least one time, or reminders won't send.")}
          </Text>
        )}
        <Group>
          <TimeField
            label={translate('Quiet from')}
            value={settings.quiet_start}
            onChange={(value) => setSettings({ ...settings, quiet_start: value })}
          />
          <TimeField
            label={translate('Quiet until')}
            value={settings.quiet_end}
            onChange={(value) => setSettings({ ...settings, quiet_end: value })}
          />
        </Group>
        <Textarea
          label={translate('Message')}
          description="{practice} {date} {time} {clinician}"
          maxLength={320}
          value={settings.template}
          onChange={(e) => setSettings({ ...settings, template: e.currentTarget.value })}
        />
        <Group>
          <Button size="xs" onClick={() => void save()}>
            {translate('Save reminders')}
          </Button>
        </Group>
        <Note note={note} />
      </Stack>
    </Section>
  );
}
