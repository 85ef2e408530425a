import { Button, Group, Select, SimpleGrid } from '@mantine/core';
import { useEffect, useState } from 'react';
import { getJson, sendJson } from '../api/json';
import { useAuth } from '../auth/AuthProvider';
import { translate } from '../i18n';
import { Outcome, SettingsCard, useSave } from './cards';
import {
  DEFAULT_APPOINTMENT_TYPES,
  DEFAULT_CPT_CODES,
  DEFAULT_DURATIONS,
  DEFAULT_NOTE_FORMATS,
  readDefaults,
  type SessionDefaults,
} from './settings.logic';

export const DEFAULTS_PATH = '/billing/client-payments/defaults';
/** The defaults' confirmation says more than the others, so it stays longer. */
const DEFAULTS_CONFIRMATION_MS = 4000;
const NONE = '';

const choices = (pairs: [string, string][]) => [
  { value: NONE, label: translate('No default') },
  ...pairs.map(([value, label]) => ({ value, label: translate(label) })),
];

/** Where new appointments, notes and invoices start; the note editor reads them from the clinician record. */
export function DefaultsCard() {
  const { therapist, refreshTherapist } = useAuth();
  const [values, setValues] = useState<SessionDefaults>(() => readDefaults(therapist));
  const save = useSave(DEFAULTS_CONFIRMATION_MS);

  useEffect(() => {
    const controller = new AbortController();
    getJson<{ defaults?: Record<string, unknown> }>(DEFAULTS_PATH, { fallback: 'Could not load defaults', signal: controller.signal })
      .then((answer) => {
        if (answer?.defaults) setValues(readDefaults(answer.defaults));
      })
      // The clinician record already carries the same values; the form keeps showing them.
      .catch(() => undefined);
    return () => controller.abort();
  }, []);

  const set =
    (key: keyof SessionDefaults, parse: (value: string) => unknown = (v) => v) =>
    (value: string | null) =>
      setValues((old) => ({ ...old, [key]: value ? parse(value) : null }));

  const codes =
    DEFAULT_CPT_CODES.some(([code]) => code === values.default_cpt_code) || !values.default_cpt_code
      ? DEFAULT_CPT_CODES
      : [...DEFAULT_CPT_CODES, [values.default_cpt_code, values.default_cpt_code] as [string, string]];

  const submit = () =>
    save.run(async () => {
      const answer = await sendJson<{ defaults?: Record<string, unknown> }>(
        'POST',
        DEFAULTS_PATH,
        { defaults: values },
        {
          fallback: 'Could not save defaults',
        },
      );
      if (answer?.defaults) setValues(readDefaults(answer.defaults));
      await refreshTherapist();
    });

  return (
    <SettingsCard title="Session defaults" description="Where new appointments, notes and invoices start.">
      <SimpleGrid cols={{ base: 1, sm: 2 }}>
        <Select
          label={translate('Default note format')}
          data={choices(DEFAULT_NOTE_FORMATS)}
          value={values.default_note_format ?? NONE}
          onChange={set('default_note_format')}
          allowDeselect={false}
        />
        <Select
          label={translate('Default session duration')}
          data={choices(DEFAULT_DURATIONS.map((minutes) => [String(minutes), translate('{n} minutes', { n: minutes })]))}
          value={values.default_session_duration ? String(values.default_session_duration) : NONE}
          onChange={set('default_session_duration', Number)}
          allowDeselect={false}
        />
        <Select
          label={translate('Default appointment type')}
          data={choices(DEFAULT_APPOINTMENT_TYPES)}
          value={values.default_appointment_type ?? NONE}
          onChange={set('default_appointment_type')}
          allowDeselect={false}
        />
        <Select
          label={translate('Default service code')}
          data={choices(codes)}
          value={values.default_cpt_code ?? NONE}
          onChange={set('default_cpt_code')}
          allowDeselect={false}
        />
      </SimpleGrid>
      <Group justify="space-between">
        <Outcome
          error={save.error}
          confirmed={save.confirmed}
          message="Saved. New appointments, notes, and invoices will start from these."
        />
        <Button onClick={() => void submit()} loading={save.busy} ml="auto">
          {translate('Save defaults')}
        </Button>
      </Group>
    </SettingsCard>
  );
}
