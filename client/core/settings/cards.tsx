import {
  Alert,
  Anchor,
  Button,
  Card,
  Group,
  PasswordInput,
  SegmentedControl,
  Select,
  Stack,
  Text,
  TextInput,
  Title,
  useMantineColorScheme,
} from '@mantine/core';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { translate } from '../i18n';
import { storeLook, useLook, type Look } from '../ui/theme';
import { updateProfile, type ProfileAnswer } from './profile';
import { checkPassword, checkProfile, chosenZone, timeZoneOptions } from './settings.logic';

const ZONES_SHOWN = 60;

/** How long a card's confirmation stays up after a save. */
export const CONFIRMATION_MS = 2500;

/** A card's save state: busy, its own error line, and a confirmation that fades. */
export function useSave(confirmFor = CONFIRMATION_MS) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const run = async (action: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setConfirmed(false);
    try {
      await action();
      setConfirmed(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setConfirmed(false), confirmFor);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, confirmed, setError, run };
}

export function SettingsCard({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <Card withBorder padding="lg" radius="md">
      <Stack gap="sm">
        <div>
          <Title order={2} fz="lg">
            {translate(title)}
          </Title>
          {description && (
            <Text size="sm" c="dimmed">
              {translate(description)}
            </Text>
          )}
        </div>
        {children}
      </Stack>
    </Card>
  );
}

export function Outcome({ error, confirmed, message }: { error: string | null; confirmed: boolean; message: string }) {
  if (error)
    return (
      <Text size="sm" c="red" role="alert">
        {error}
      </Text>
    );
  if (confirmed)
    return (
      <Text size="sm" c="teal" role="status">
        {translate(message)}
      </Text>
    );
  return null;
}

export const textOf = (value: unknown) => (typeof value === 'string' ? value : '');

const STAGES: Record<string, [string, string]> = {
  trainee: ['Trainee', 'Pre-licensed student clinician working under supervision.'],
  associate: ['Associate', 'Registered associate gathering supervised hours toward licensure.'],
  licensed: ['Licensed', 'Independently licensed clinician.'],
};

export function ProfileCard() {
  const { therapist, refreshTherapist } = useAuth();
  const [first, setFirst] = useState(textOf(therapist?.first_name));
  const [last, setLast] = useState(textOf(therapist?.last_name));
  const save = useSave();
  const stage = STAGES[textOf(therapist?.credential_type)];
  const number = textOf(therapist?.credential_number);

  const submit = () =>
    save.run(async () => {
      const checked = checkProfile(first, last);
      if (!checked.ok) throw new Error(translate(checked.error));
      const answer = await updateProfile(checked.body, 'Failed to update profile');
      await refreshTherapist(answer.therapist);
    });

  return (
    <SettingsCard title="Profile">
      <Group grow align="flex-start">
        <TextInput label={translate('First name')} value={first} onChange={(e) => setFirst(e.currentTarget.value)} required />
        <TextInput label={translate('Last name')} value={last} onChange={(e) => setLast(e.currentTarget.value)} />
      </Group>
      <TextInput label={translate('Email')} value={therapist?.email ?? ''} readOnly variant="filled" />
      <Group grow align="flex-start">
        <TextInput
          label={translate('Account stage')}
          value={stage ? translate(stage[0]) : translate('Not set')}
          description={stage ? translate(stage[1]) : undefined}
          readOnly
          variant="filled"
        />
        <TextInput label={translate('License or registration number')} value={number || translate('Not set')} readOnly variant="filled" />
      </Group>
      <Text size="xs" c="dimmed">
        {translate(
          'Account-stage changes require verification of your professional status. Trainee, associate, and licensed access changes go through support review so navigation, permissions, documentation workflows, and billing stay aligned.',
        )}
      </Text>
      <Anchor component={Link} to="?section=Support&feedback=tier" size="xs">
        {translate('Contact support')}
      </Anchor>
      <Group justify="space-between">
        <Outcome error={save.error} confirmed={save.confirmed} message="Profile saved." />
        <Button onClick={() => void submit()} loading={save.busy} ml="auto">
          {translate('Save profile')}
        </Button>
      </Group>
    </SettingsCard>
  );
}

export function PasswordCard() {
  const { login, refreshTherapist } = useAuth();
  const [fields, setFields] = useState({ current: '', next: '', confirm: '' });
  const save = useSave();
  const set = (key: keyof typeof fields) => (event: React.ChangeEvent<HTMLInputElement>) => {
    const value = event.currentTarget.value;
    setFields((old) => ({ ...old, [key]: value }));
  };

  const submit = () =>
    save.run(async () => {
      const checked = checkPassword(fields);
      if (!checked.ok) throw new Error(translate(checked.error));
      const answer: ProfileAnswer = await updateProfile(checked.body, 'Could not change password');
      // The service ended every session of the account; this one carries on with the fresh pair.
      if (answer.token) login(answer.token, answer.therapist, answer.refresh_token ?? null);
      else await refreshTherapist(answer.therapist);
      setFields({ current: '', next: '', confirm: '' });
    });

  return (
    <SettingsCard title="Password" description="Changing your password signs you out on every other device.">
      <PasswordInput
        label={translate('Current password')}
        value={fields.current}
        onChange={set('current')}
        autoComplete="current-password"
      />
      <Group grow align="flex-start">
        <PasswordInput label={translate('New password')} value={fields.next} onChange={set('next')} autoComplete="new-password" />
        <PasswordInput
          label={translate('Confirm new password')}
          value={fields.confirm}
          onChange={set('confirm')}
          autoComplete="new-password"
        />
      </Group>
      <Group justify="space-between">
        <Outcome error={save.error} confirmed={save.confirmed} message="Password changed. Other devices are signed out." />
        <Button onClick={() => void submit()} loading={save.busy} ml="auto">
          {translate('Change password')}
        </Button>
      </Group>
    </SettingsCard>
  );
}

export function TimeZoneCard() {
  const { therapist, refreshTherapist } = useAuth();
  const options = useMemo(() => timeZoneOptions(), []);
  const [zone, setZone] = useState(() => chosenZone(therapist?.preferred_timezone, options));
  const save = useSave();

  const choose = (value: string | null) => {
    if (!value || value === zone) return;
    const previous = zone;
    setZone(value);
    void save.run(async () => {
      try {
        const answer = await updateProfile({ preferred_timezone: value }, 'Failed to save timezone');
        await refreshTherapist(answer.therapist);
      } catch (failure) {
        setZone(previous);
        throw failure;
      }
    });
  };

  return (
    <SettingsCard title="Time zone" description="Your schedule, reminders and daily summaries follow this time zone.">
      <Select
        label={translate('Time zone')}
        data={options}
        value={zone}
        onChange={choose}
        searchable
        allowDeselect={false}
        nothingFoundMessage={translate('No matching time zone')}
        disabled={save.busy}
        maxDropdownHeight={280}
        // Over four hundred zones: the list shows the first matches and the search finds the rest.
        limit={ZONES_SHOWN}
        description={translate('Type a city or region to search every time zone.')}
      />
      <Outcome error={save.error} confirmed={save.confirmed} message="Time zone saved." />
    </SettingsCard>
  );
}

const LOOKS: [Look, string][] = [
  ['light', 'Light'],
  ['dark', 'Dark'],
  ['auto', 'System'],
  ['pink', 'Pink'],
];

export function AppearanceCard() {
  const { setColorScheme } = useMantineColorScheme();
  const look = useLook();
  return (
    <SettingsCard title="Appearance" description="Applies at once on this device.">
      <SegmentedControl
        aria-label={translate('Appearance')}
        value={look}
        onChange={(value) => {
          const chosen = value as Look;
          storeLook(chosen);
          setColorScheme(chosen === 'pink' ? 'light' : chosen);
        }}
        data={LOOKS.map(([value, label]) => ({ value, label: translate(label) }))}
      />
    </SettingsCard>
  );
}

/** Settings whose features are not in this version; named so nobody looks for a missing control. */
export function ComingLaterCard({ items }: { items: string[] }) {
  return (
    <SettingsCard title="Coming in a later version" description="These settings arrive in a coming version of Nuvo.">
      <Alert variant="light" color="gray" p="sm">
        <Stack gap={4}>
          {items.map((item) => (
            <Text key={item} size="sm">
              {translate(item)}
            </Text>
          ))}
        </Stack>
      </Alert>
    </SettingsCard>
  );
}
