import { Button, Group, Select, SimpleGrid, Text, TextInput } from '@mantine/core';
import { useState } from 'react';
import { sendJson } from '../api/json';
import { useAuth } from '../auth/AuthProvider';
import type { Therapist } from '../auth/types';
import { DISCIPLINES, PRACTICE_STATES } from '../auth/registration.logic';
import { phrase, translate } from '../i18n';
import { useDialogs } from '../lib/dialogs';
import { Outcome, SettingsCard, textOf, useSave } from './cards';
import { updateProfile } from './profile';
import { checkTelehealthUrl, suggestedPracticeName } from './practice.logic';

/** Discipline and state decide the board, the hours rules and the words the app uses for clients. */
export function PracticeProfileCard() {
  const { therapist, refreshTherapist } = useAuth();
  const [discipline, setDiscipline] = useState<string | null>(textOf(therapist?.discipline) || null);
  const [state, setState] = useState<string | null>(textOf(therapist?.practice_state) || null);
  const save = useSave();
  const states =
    PRACTICE_STATES.some((s) => s.code === state) || !state ? PRACTICE_STATES : [...PRACTICE_STATES, { code: state, name: state }];

  const submit = () =>
    save.run(async () => {
      const answer = await updateProfile({ discipline, practice_state: state }, phrase('Failed to save practice profile'));
      await refreshTherapist(answer.therapist);
    });

  return (
    <SettingsCard title={phrase('Practice profile')} description={phrase('Your discipline and the state you practise in.')}>
      <SimpleGrid cols={{ base: 1, sm: 2 }}>
        <Select
          label={translate('Discipline')}
          placeholder={translate('Not set')}
          data={DISCIPLINES.map((d) => ({ value: d.id, label: translate(d.label) }))}
          value={discipline}
          onChange={setDiscipline}
          allowDeselect={false}
        />
        <Select
          label={translate('Practice state')}
          placeholder={translate('Not set')}
          data={states.map((s) => ({ value: s.code, label: translate(s.name) }))}
          value={state}
          onChange={setState}
          searchable
          allowDeselect={false}
        />
      </SimpleGrid>
      <Group justify="space-between">
        <Outcome error={save.error} confirmed={save.confirmed} message={phrase('Practice profile saved.')} />
        <Button onClick={() => void submit()} loading={save.busy} disabled={!discipline || !state} ml="auto">
          {translate('Save practice profile')}
        </Button>
      </Group>
    </SettingsCard>
  );
}

/** The video room clients join; the schedule offers the same link. */
export function TelehealthCard() {
  const { therapist, refreshTherapist } = useAuth();
  const [url, setUrl] = useState(textOf(therapist?.telehealth_url));
  const save = useSave();

  const submit = () =>
    save.run(async () => {
      const checked = checkTelehealthUrl(url);
      if (!checked.ok) throw new Error(translate(checked.error));
      const answer = await updateProfile({ telehealth_url: checked.url }, phrase('Failed to save telehealth URL'));
      setUrl(textOf(answer.therapist?.telehealth_url) || (checked.url ?? ''));
      await refreshTherapist(answer.therapist);
    });

  return (
    <SettingsCard title={phrase('Telehealth link')} description={phrase('The video room your clients join for online sessions.')}>
      <TextInput
        label={translate('Video link')}
        placeholder="https://"
        value={url}
        onChange={(event) => setUrl(event.currentTarget.value)}
        type="url"
        inputMode="url"
      />
      <Group justify="space-between">
        <Outcome error={save.error} confirmed={save.confirmed} message={phrase('Telehealth link saved.')} />
        <Button onClick={() => void submit()} loading={save.busy} ml="auto">
          {translate('Save link')}
        </Button>
      </Group>
    </SettingsCard>
  );
}

/** A solo clinician opens a group practice; the account then becomes its owner. */
export function CreatePracticeCard() {
  const { therapist, refreshTherapist } = useAuth();
  const { prompt, dialogs } = useDialogs();
  const save = useSave();
  const inPractice = Boolean(therapist?.practice_role);

  const create = async () => {
    const name = await prompt({
      title: translate('Create a practice'),
      label: translate('Practice name'),
      initialValue: suggestedPracticeName(null, therapist),
      confirmLabel: translate('Create practice'),
    });
    if (name === null) return;
    await save.run(async () => {
      if (!name.trim()) throw new Error(translate('Practice name is required.'));
      const answer = await sendJson<{ therapist?: Therapist }>(
        'POST',
        '/practice/create',
        { name: name.trim() },
        { fallback: phrase('Could not create practice.') },
      );
      await refreshTherapist(answer?.therapist ?? undefined);
    });
  };

  return (
    <SettingsCard title={phrase('Create a practice')} description={phrase('Bring colleagues together under one practice you own.')}>
      {inPractice ? (
        <Text size="sm">
          {textOf(therapist?.practice_name)
            ? translate('You belong to {name}.', { name: textOf(therapist?.practice_name) })
            : translate('You already belong to a practice.')}
        </Text>
      ) : (
        <Group justify="space-between">
          <Outcome error={save.error} confirmed={save.confirmed} message={phrase('Practice created.')} />
          <Button onClick={() => void create()} loading={save.busy} ml="auto">
            {translate('Create a practice')}
          </Button>
        </Group>
      )}
      {dialogs}
    </SettingsCard>
  );
}
