import {
  ActionIcon,
  Badge,
  Button,
  Checkbox,
  Collapse,
  Group,
  Loader,
  SegmentedControl,
  Select,
  SimpleGrid,
  Stack,
  Switch,
  Text,
  Textarea,
  TextInput,
  UnstyledButton,
} from '@mantine/core';
import { IconChevronDown, IconChevronRight, IconTrash } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useAuth } from '../../auth/AuthProvider';
import { phrase, translate } from '../../i18n';
import { formatInstant } from '../../lib/dates';
import { Outcome, SettingsCard, useSave } from '../cards';
import { updateProfile } from '../profile';
import { fetchPreferences, fetchSettings, forgetPreference, nuvoKeys, type LearnedPreference } from './api';
import { NOTE_PROTECTION, ORIENTATIONS, PERMISSIONS, readAssistantSettings, VERBOSITIES, type AssistantSettings } from './nuvo.logic';

const MAX_TONE = 200;
const MAX_MEMORY = 4000;
const options = (pairs: [string, string][]) => pairs.map(([value, label]) => ({ value, label: translate(label) }));

/** How the assistant writes, what it may read and what it does by itself. */
export function AssistantCard() {
  const { therapist, refreshTherapist } = useAuth();
  const queryClient = useQueryClient();
  const settings = useQuery({ queryKey: nuvoKeys.settings, queryFn: fetchSettings, retry: false });
  const [values, setValues] = useState<AssistantSettings | null>(null);
  // Set when the form had to start without the saved settings: its other fields are guesses, so a
  // save then sends only what the clinician changed and leaves the rest as the service holds it.
  const [changed, setChanged] = useState<Set<keyof AssistantSettings> | null>(null);
  const save = useSave();

  // The form starts once, from the settings answer or (when it fails) the clinician record; a
  // later refetch never overwrites what the clinician is typing.
  const settled = settings.isSuccess || settings.isError;
  useEffect(() => {
    if (!settled || values !== null) return;
    setValues(readAssistantSettings(settings.data, therapist));
    if (!settings.isSuccess) setChanged(new Set());
  }, [settled, values, settings.data, settings.isSuccess, therapist]);

  const set = <K extends keyof AssistantSettings>(key: K, value: AssistantSettings[K]) => {
    setValues((old) => (old ? { ...old, [key]: value } : old));
    setChanged((old) => (old ? new Set(old).add(key) : old));
  };

  const submit = () =>
    save.run(async () => {
      if (!values) return;
      const body = changed ? Object.fromEntries([...changed].map((key) => [key, values[key]])) : { ...values };
      const answer = await updateProfile(body, 'Failed to save assistant preferences');
      await refreshTherapist(answer.therapist);
      void queryClient.invalidateQueries({ queryKey: nuvoKeys.settings });
    });

  return (
    <SettingsCard
      title={phrase('Nuvo Assistant')}
      description={phrase('How Nuvo’s assistant writes, what it may read, and what it does on its own.')}
    >
      {values === null ? (
        <Group justify="center" py="md">
          <Loader size="sm" aria-label={translate('Loading')} />
        </Group>
      ) : (
        <>
          <SimpleGrid cols={{ base: 1, sm: 2 }}>
            <TextInput
              label={translate('Tone')}
              description={translate('How the assistant sounds, in your words.')}
              value={values.assistant_tone}
              onChange={(e) => set('assistant_tone', e.currentTarget.value)}
              maxLength={MAX_TONE}
            />
            <Select
              label={translate('Clinical orientation')}
              description={translate('The lens its suggestions start from.')}
              data={options(ORIENTATIONS)}
              value={values.assistant_orientation}
              onChange={(value) => value && set('assistant_orientation', value)}
              allowDeselect={false}
            />
          </SimpleGrid>
          <Stack gap={4}>
            <Text size="sm" fw={500}>
              {translate('Level of detail')}
            </Text>
            <SegmentedControl
              aria-label={translate('Level of detail')}
              data={options(VERBOSITIES)}
              value={values.assistant_verbosity}
              onChange={(value) => set('assistant_verbosity', value)}
            />
          </Stack>
          <Textarea
            label={translate('What Nuvo should always remember')}
            description={translate('Standing instructions about how you work. Leave client details out.')}
            value={values.assistant_memory}
            onChange={(e) => set('assistant_memory', e.currentTarget.value)}
            autosize
            minRows={3}
            maxRows={8}
            maxLength={MAX_MEMORY}
          />
          <Select
            label={translate('Note protection')}
            description={translate('What the assistant may do with text you wrote in a note.')}
            data={options(NOTE_PROTECTION)}
            value={values.note_protection_mode}
            onChange={(value) => value && set('note_protection_mode', value)}
            allowDeselect={false}
          />
          <Checkbox.Group
            label={translate('What the assistant may read')}
            value={values.assistant_permissions}
            onChange={(value) => set('assistant_permissions', value)}
          >
            <SimpleGrid cols={{ base: 1, sm: 3 }} mt={6} spacing="xs">
              {PERMISSIONS.map(([value, label]) => (
                <Checkbox key={value} value={value} label={translate(label)} />
              ))}
            </SimpleGrid>
          </Checkbox.Group>
          <Switch
            label={translate('Auto-send overdue assessments')}
            description={translate(
              'Sends an assessment to clients more than 30 days past their last one, and alerts you when it goes out.',
            )}
            checked={values.auto_send_overdue}
            onChange={(e) => set('auto_send_overdue', e.currentTarget.checked)}
          />
          <Switch
            label={translate('Automatic measurement-based care')}
            description={translate('Nuvo schedules the standard measures for each client and charts their scores.')}
            checked={values.auto_mbc_enabled}
            onChange={(e) => set('auto_mbc_enabled', e.currentTarget.checked)}
          />
          <Group justify="space-between">
            <Outcome error={save.error} confirmed={save.confirmed} message={phrase('Saved!')} />
            <Button onClick={() => void submit()} disabled={save.busy} ml="auto">
              {save.busy ? translate('Saving...') : translate('Save Assistant Settings')}
            </Button>
          </Group>
        </>
      )}
      <LearnedPreferences />
    </SettingsCard>
  );
}

/** What the assistant picked up from the clinician's own edits; loaded the first time it is opened. */
function LearnedPreferences() {
  const [open, setOpen] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const queryClient = useQueryClient();
  const preferences = useQuery({ queryKey: nuvoKeys.preferences, queryFn: fetchPreferences, enabled: open, retry: false });
  const rows = preferences.data ?? [];

  const forget = async (row: LearnedPreference) => {
    setError(null);
    const before = queryClient.getQueryData<LearnedPreference[]>(nuvoKeys.preferences);
    queryClient.setQueryData<LearnedPreference[]>(nuvoKeys.preferences, (old) => (old ?? []).filter((p) => p.id !== row.id));
    try {
      await forgetPreference(row.id);
    } catch (failure) {
      queryClient.setQueryData(nuvoKeys.preferences, before);
      setError(failure instanceof Error ? failure.message : String(failure));
    }
  };

  return (
    <Stack gap="xs">
      <UnstyledButton onClick={() => setOpen((o) => !o)} aria-expanded={open}>
        <Group gap="xs">
          {open ? <IconChevronDown size={16} /> : <IconChevronRight size={16} />}
          <Text size="sm" fw={500}>
            {translate('Learned preferences')}
          </Text>
          {preferences.isSuccess && (
            <Badge variant="light" color={rows.length ? 'nuvo' : 'gray'}>
              {rows.length ? translate('{n} learned', { n: rows.length }) : translate('Auto-learns')}
            </Badge>
          )}
        </Group>
      </UnstyledButton>
      <Collapse expanded={open}>
        <Stack gap="xs" pl="lg">
          {preferences.isPending && open && <Loader size="xs" aria-label={translate('Loading')} />}
          {preferences.isError && (
            <Text size="sm" c="red" role="alert">
              {preferences.error.message}
            </Text>
          )}
          {preferences.isSuccess && rows.length === 0 && (
            <Text size="sm" c="dimmed">
              {translate('Nuvo learns how you like things done from your edits and choices. Nothing learned yet.')}
            </Text>
          )}
          {rows.map((row) => (
            <Group key={row.id} justify="space-between" wrap="nowrap" align="flex-start">
              <Stack gap={0}>
                <Text size="sm">{row.preference ?? ''}</Text>
                <Text size="xs" c="dimmed">
                  {[row.learned_from, row.created_at ? formatInstant(row.created_at, { dateStyle: 'medium' }) : null]
                    .filter(Boolean)
                    .join(' · ')}
                </Text>
              </Stack>
              <ActionIcon variant="subtle" color="gray" aria-label={translate('Forget this preference')} onClick={() => void forget(row)}>
                <IconTrash size={16} />
              </ActionIcon>
            </Group>
          ))}
          {error && (
            <Text size="sm" c="red" role="alert">
              {error}
            </Text>
          )}
        </Stack>
      </Collapse>
    </Stack>
  );
}
