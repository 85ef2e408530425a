import {
  Alert,
  Anchor,
  Badge,
  Button,
  Card,
  Checkbox,
  CopyButton,
  FileInput,
  Group,
  Select,
  Stack,
  Switch,
  Text,
  Textarea,
  TextInput,
  Title,
} from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { createContext, useContext, useEffect, useState, type ComponentType, type ReactNode } from 'react';
import { Link } from 'react-router';
import { getJson, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { changeFeed, fetchClients, fetchFeed, fetchProfile, importCalendar, saveProfile, scheduleKeys } from './api';
import { isHourMinute } from './calendar.logic';
import { OutsideCalendarSection } from './OutsideCalendar';
import { toggleOffset } from './present.logic';
import { DateField, TimeField } from '../../core/ui/CalendarFields';

const OFFSETS: [number, string][] = [
  [10080, phrase('1 week')],
  [2880, phrase('2 days')],
  [1440, phrase('24 hours')],
  [120, phrase('2 hours')],
  [60, phrase('1 hour')],
  [30, phrase('30 min')],
];
const DAYS = [1, 2, 3, 4, 5, 6, 0];
const dayLabel = (d: number) => new Date(2026, 0, 4 + d).toLocaleDateString(undefined, { weekday: 'short' });

type SectionFrame = ComponentType<{ title: string; children: ReactNode }>;

function PageSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card withBorder radius="md" p="md">
      <Title order={4} mb="sm">
        {title}
      </Title>
      {children}
    </Card>
  );
}

/** Lets another page (Settings) carry these sections in its own card style. */
export const SectionFrameContext = createContext<SectionFrame>(PageSection);

function Section({ title, children }: { title: string; children: ReactNode }) {
  const Frame = useContext(SectionFrameContext);
  return <Frame title={title}>{children}</Frame>;
}

function Note({ note }: { note: { text: string; color: string } | null }) {
  return note ? (
    <Alert color={note.color} mt="sm">
      {note.text}
    </Alert>
  ) : null;
}

type Note = { text: string; color: string } | null;
const ok = (text: string): Note => ({ text: translate(text), color: 'teal' });
const bad = (error: unknown, fallback: string): Note => ({
  text: error instanceof Error && error.message ? error.message : translate(fallback),
  color: 'red',
});

export function WorkingHoursSection() {
  const queryClient = useQueryClient();
  const profile = useQuery({ queryKey: scheduleKeys.profile, queryFn: fetchProfile });
  const [enforced, setEnforced] = useState(false);
  const [start, setStart] = useState('08:00');
  const [end, setEnd] = useState('19:00');
  const [days, setDays] = useState<string[]>(['1', '2', '3', '4', '5']);
  const [video, setVideo] = useState('');
  const [note, setNote] = useState<Note>(null);
  useEffect(() => {
    const hours = profile.data?.working_hours;
    setEnforced(Boolean(hours));
    if (hours) {
      setStart(hours.start);
      setEnd(hours.end);
      setDays(hours.days.map(String));
    }
    setVideo(profile.data?.telehealth_url ?? '');
  }, [profile.data]);
  const saveHours = async () => {
    if (enforced && (!isHourMinute(start) || !isHourMinute(end) || start >= end || days.length === 0)) {
      return setNote({ text: translate('Pick at least one day and a start time earlier than the end time.'), color: 'red' });
    }
    try {
      await saveProfile(
        { working_hours: enforced ? { start, end, days: days.map(Number).sort() } : null },
        phrase('Failed to save working hours'),
      );
      setNote(ok('Saved.'));
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.profile });
    } catch (error) {
      setNote(bad(error, 'Failed to save working hours'));
    }
  };
  const saveVideo = async () => {
    try {
      await saveProfile({ telehealth_url: video.trim() || null }, phrase('Failed to save telehealth URL'));
      setNote(ok('Saved.'));
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.profile });
    } catch (error) {
      setNote(bad(error, 'Failed to save telehealth URL'));
    }
  };
  return (
    <Section title={translate('Working hours and video link')}>
      <Stack gap="sm">
        <Switch label={translate('Enforce working hours')} checked={enforced} onChange={(e) => setEnforced(e.currentTarget.checked)} />
        <Group>
          <TimeField label={translate('Start')} value={start} onChange={setStart} disabled={!enforced} />
          <TimeField label={translate('End')} value={end} onChange={setEnd} disabled={!enforced} />
        </Group>
        <Checkbox.Group value={days} onChange={setDays}>
          <Group gap="xs">
            {DAYS.map((d) => (
              <Checkbox key={d} value={String(d)} label={dayLabel(d)} disabled={!enforced} />
            ))}
          </Group>
        </Checkbox.Group>
        <Group>
          <Button size="xs" onClick={() => void saveHours()}>
            {translate('Save working hours')}
          </Button>
        </Group>
        <Group align="flex-end">
          <TextInput
            label={translate('Your standing video link')}
            placeholder="https://"
            value={video}
            onChange={(e) => setVideo(e.currentTarget.value)}
            style={{ flex: 1 }}
          />
          <Button size="xs" variant="default" onClick={() => void saveVideo()}>
            {translate('Save link')}
          </Button>
        </Group>
        <Note note={note} />
      </Stack>
    </Section>
  );
}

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

function FeedSection() {
  const queryClient = useQueryClient();
  const feed = useQuery({ queryKey: scheduleKeys.feed, queryFn: fetchFeed });
  const clients = useQuery({ queryKey: scheduleKeys.clients, queryFn: fetchClients });
  const dialogs = useDialogs();
  const [note, setNote] = useState<Note>(null);
  const [file, setFile] = useState<File | null>(null);
  const [client, setClient] = useState<string | null>(null);
  const change = async (method: 'POST' | 'DELETE', body?: Record<string, unknown>) => {
    try {
      queryClient.setQueryData(scheduleKeys.feed, await changeFeed(method, body));
      setNote(null);
    } catch (error) {
      setNote(bad(error, 'Could not update the calendar feed'));
    }
  };
  const runImport = async () => {
    if (!client) return setNote({ text: translate('Pick which client these sessions belong to.'), color: 'red' });
    if (!file) return setNote({ text: translate('Choose an .ics file to import.'), color: 'red' });
    if (file.size > 10 * 1024 * 1024) return setNote({ text: translate('File must be under 10 MB.'), color: 'red' });
    try {
      const result = await importCalendar(file, Number(client));
      const parts = [translate('Imported {count} appointment(s).', { count: result.imported_count })];
      if (result.skipped_count > 0) parts.push(translate('{count} skipped (already imported).', { count: result.skipped_count }));
      parts.push(translate('All imported sessions were linked to the selected client. Open the schedule to review or reschedule them.'));
      setNote({ text: parts.join(' '), color: 'teal' });
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.items });
    } catch (error) {
      setNote(bad(error, 'Import failed'));
    }
  };
  return (
    <Section title={translate('Calendar feed and import')}>
      {dialogs.dialogs}
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate(
            'Subscribe from your phone or calendar program. Clients show as initials unless you choose names. Anyone with the address can read it; get a new one if it leaks.',
          )}
        </Text>
        {feed.data?.enabled && feed.data.url ? (
          <>
            <Group gap="xs" align="flex-end">
              <TextInput readOnly value={feed.data.url} style={{ flex: 1 }} label={translate('Feed address')} data-testid="feed-url" />
              <CopyButton value={feed.data.url}>
                {({ copied, copy }) => (
                  <Button size="xs" variant="default" onClick={copy}>
                    {copied ? translate('Copied!') : translate('Copy')}
                  </Button>
                )}
              </CopyButton>
            </Group>
            <Switch
              label={translate('Show client names in the feed')}
              checked={feed.data.show_names === true}
              onChange={(e) => void change('POST', { show_names: e.currentTarget.checked })}
            />
            <Group>
              <Button
                size="xs"
                variant="default"
                onClick={async () => {
                  if (
                    await dialogs.confirm({
                      title: translate('New address'),
                      message: translate('Calendars subscribed to the old address will stop updating.'),
                    })
                  )
                    void change('POST');
                }}
              >
                {translate('Get a new address')}
              </Button>
              <Button size="xs" color="red" variant="subtle" onClick={() => void change('DELETE')}>
                {translate('Turn off the feed')}
              </Button>
            </Group>
          </>
        ) : (
          <Group>
            <Button size="xs" onClick={() => void change('POST')}>
              {translate('Turn on the calendar feed')}
            </Button>
          </Group>
        )}
        <Group align="flex-end">
          <Select
            label={translate('Client')}
            placeholder={translate('Select a client...')}
            data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
            value={client}
            onChange={setClient}
            searchable
          />
          <FileInput
            label={translate('Calendar file (.ics)')}
            accept=".ics,text/calendar"
            value={file}
            onChange={setFile}
            clearable
            w={240}
          />
          <Button size="xs" onClick={() => void runImport()}>
            {translate('Import')}
          </Button>
        </Group>
        <Note note={note} />
      </Stack>
    </Section>
  );
}

interface Authorization {
  id: number;
  state: string;
  state_name: string;
  status: string;
  kind_label: string;
  license_number?: string | null;
  expires_at?: string | null;
  expired: boolean;
  expiring_soon: boolean;
  expires_in_days: number | null;
  office_allowed?: boolean;
  requires_clinician_presence?: boolean;
  liability_covered?: boolean;
  verified_on: string | null;
}

function StatesSection() {
  const queryClient = useQueryClient();
  const dialogs = useDialogs();
  const list = useQuery({
    queryKey: ['schedule', 'authorizations'],
    queryFn: () => getJson<{ authorizations: Authorization[] }>('/jurisdiction/authorizations', { fallback: phrase('Could not load') }),
  });
  const reference = useQuery({
    queryKey: ['schedule', 'jurisdiction-reference'],
    queryFn: () =>
      getJson<{ states: { code: string; name: string }[]; disclaimer?: string }>('/jurisdiction/reference', {
        fallback: phrase('Could not load'),
      }),
    staleTime: Infinity,
  });
  const [state, setState] = useState<string | null>(null);
  const [expires, setExpires] = useState('');
  const [note, setNote] = useState<Note>(null);
  const reload = () => void queryClient.invalidateQueries({ queryKey: ['schedule', 'authorizations'] });
  const act = async (run: () => Promise<unknown>, done: string | null, fallback: string) => {
    try {
      await run();
      setNote(done ? ok(done) : null);
      reload();
    } catch (error) {
      setNote(bad(error, fallback));
    }
  };
  const authorizations = list.data?.authorizations ?? [];
  return (
    <Section title={translate('Where you can practice')}>
      {dialogs.dialogs}
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate(
            'A session happens where your client is. Add every state you can see someone in — Nuvo warns you before you book outside them.',
          )}
        </Text>
        {authorizations.length === 0 && (
          <Text size="sm">{translate('Nothing added yet. Until you add a state, Nuvo will not restrict bookings.')}</Text>
        )}
        {authorizations.map((a) => (
          <Card key={a.id} withBorder p="sm" radius="sm">
            <Group justify="space-between" wrap="nowrap">
              <div>
                <Group gap="xs">
                  <Text fw={600}>{a.state_name}</Text>
                  <Badge color={a.expired ? 'red' : a.expiring_soon ? 'orange' : 'teal'} variant="light">
                    {a.expired
                      ? translate('expired')
                      : a.expiring_soon
                        ? translate('{days}d left', { days: a.expires_in_days ?? 0 })
                        : a.status === 'active'
                          ? translate('active')
                          : a.status}
                  </Badge>
                  {a.office_allowed === false && <Badge variant="outline">{translate('no physical office')}</Badge>}
                  {a.requires_clinician_presence && <Badge variant="outline">{translate('you must be in-state')}</Badge>}
                  {a.liability_covered === false && (
                    <Badge variant="outline" color="orange">
                      {translate('liability unconfirmed')}
                    </Badge>
                  )}
                </Group>
                <Text size="xs" c="dimmed">
                  {[translate(a.kind_label), a.license_number, a.expires_at].filter(Boolean).join(' · ')}
                </Text>
                <Text size="xs" c="dimmed">
                  {a.verified_on
                    ? `${translate('You last checked this on')} ${a.verified_on}`
                    : translate('You have not recorded when you last checked this with the board.')}
                </Text>
              </div>
              <Group gap={4} wrap="nowrap">
                <Button
                  size="compact-xs"
                  variant="default"
                  onClick={() =>
                    void act(
                      () =>
                        sendJson('POST', `/jurisdiction/authorizations/${a.id}/verify`, {}, { fallback: phrase('Could not update that.') }),
                      'Marked as checked today.',
                      'Could not update that.',
                    )
                  }
                >
                  {translate('Checked today')}
                </Button>
                <Button
                  size="compact-xs"
                  variant="default"
                  onClick={() =>
                    void act(
                      () =>
                        sendJson(
                          'PATCH',
                          `/jurisdiction/authorizations/${a.id}`,
                          { liability_covered: !a.liability_covered },
                          { fallback: phrase('Could not update that.') },
                        ),
                      null,
                      'Could not update that.',
                    )
                  }
                >
                  {translate('insured here')} {a.liability_covered ? '✓' : ''}
                </Button>
                <Button
                  size="compact-xs"
                  color="red"
                  variant="subtle"
                  onClick={async () => {
                    if (await dialogs.confirm({ title: translate('Remove'), message: a.state_name, danger: true }))
                      void act(
                        () =>
                          sendJson('DELETE', `/jurisdiction/authorizations/${a.id}`, undefined, {
                            fallback: phrase('Could not update that.'),
                          }),
                        null,
                        'Could not update that.',
                      );
                  }}
                >
                  {translate('Remove')}
                </Button>
              </Group>
            </Group>
          </Card>
        ))}
        <Group align="flex-end">
          <Select
            label={translate('State')}
            searchable
            data={(reference.data?.states ?? []).map((s) => ({ value: s.code, label: s.name }))}
            value={state}
            onChange={setState}
          />
          <DateField label={translate('Expires')} value={expires} onChange={setExpires} />
          <Button
            size="xs"
            onClick={() => {
              if (!state) return setNote({ text: translate('Choose a state.'), color: 'red' });
              void act(
                () =>
                  sendJson(
                    'POST',
                    '/jurisdiction/authorizations',
                    { state, status: 'active', ...(expires ? { expires_at: expires } : {}) },
                    { fallback: phrase('Could not save that.') },
                  ),
                'Added.',
                'Could not save that.',
              );
            }}
          >
            {translate('Add state')}
          </Button>
        </Group>
        {reference.data?.disclaimer && (
          <Text size="xs" c="dimmed">
            {reference.data.disclaimer}
          </Text>
        )}
        <Note note={note} />
      </Stack>
    </Section>
  );
}

export default function ScheduleSettings() {
  return (
    <Stack p="md" gap="md" maw={900}>
      <Group justify="space-between">
        <Title order={2}>{translate('Scheduling settings')}</Title>
        <Anchor component={Link} to="/schedule">
          {translate('Back to the schedule')}
        </Anchor>
      </Group>
      <OutsideCalendarSection />
      <WorkingHoursSection />
      <RemindersSection />
      <StatesSection />
      <FeedSection />
    </Stack>
  );
}
