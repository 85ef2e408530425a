import { Alert, Button, Group, Modal, Select, SimpleGrid, Stack, TextInput } from '@mantine/core';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { ContactPreferences, EmailPhoneFields, GenderSelect, NameFields, type PatientRecord } from '../patients';
import { chartKeys, saveProfile, type ChartData } from './api';
import {
  CASE_TYPES,
  DURATIONS,
  initialProfile,
  MODALITIES,
  PROFILE_GENDERS,
  profileBody,
  profileError,
  type ProfileState,
} from './profile.logic';
import { ServiceText } from '../../core/ui/ServiceText';

const MODALITY_LABELS: Record<string, string> = {
  'in-person': phrase('In person'),
  telehealth: phrase('Telehealth'),
  hybrid: phrase('Hybrid'),
};
const CASE_LABELS: Record<string, string> = {
  individual: phrase('Individual'),
  couple: phrase('Couple'),
  family: phrase('Family'),
  child: phrase('Child'),
  group: phrase('Group'),
};

export function ProfileEditor({ record, opened, onClose }: { record: PatientRecord; opened: boolean; onClose(): void }) {
  const queryClient = useQueryClient();
  const [state, setState] = useState<ProfileState>(() => initialProfile(record));
  const [invalid, setInvalid] = useState<string | null>(null);
  // Filled when the editor opens, not whenever the chart reloads (a focus refresh would
  // otherwise wipe what the clinician is typing).
  const latest = useRef(record);
  latest.current = record;
  useEffect(() => {
    if (opened) {
      setState(initialProfile(latest.current));
      setInvalid(null);
    }
  }, [opened]);

  const save = useMutation({
    mutationFn: () => saveProfile(record.id, profileBody(state)),
    onSuccess: async (saved) => {
      queryClient.setQueryData<ChartData>(chartKeys.chart(record.id), (old) => (old ? { ...old, record: saved } : old));
      await queryClient.invalidateQueries({ queryKey: ['patients'] });
      onClose();
    },
  });
  const set = <K extends keyof ProfileState>(key: K, value: ProfileState[K]) => setState((s) => ({ ...s, [key]: value }));
  const storedPhone = typeof record.phone === 'string' ? record.phone : '';

  return (
    <Modal opened={opened} onClose={onClose} title={translate('Edit Client Profile')} size="lg" centered>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          const problem = profileError(state);
          setInvalid(problem);
          if (!problem) save.mutate();
        }}
      >
        <Stack gap="sm">
          <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
            <NameFields state={state} setState={setState} />
            <TextInput label={translate('Chart code')} value={state.client_id} onChange={(e) => set('client_id', e.currentTarget.value)} />
            <TextInput
              label={translate('Age range')}
              placeholder="30-35"
              value={state.age_range}
              onChange={(e) => set('age_range', e.currentTarget.value)}
            />
            <EmailPhoneFields state={state} setState={setState} storedPhone={storedPhone} />
          </SimpleGrid>
          <ContactPreferences state={state} setState={setState} />
          <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
            <GenderSelect state={state} setState={setState} options={PROFILE_GENDERS} />
            <Select
              label={translate('Case type')}
              data={CASE_TYPES.map((c) => ({ value: c, label: translate(CASE_LABELS[c] ?? c) }))}
              value={state.case_type}
              allowDeselect={false}
              onChange={(value) => set('case_type', value ?? 'individual')}
            />
            <Select
              label={translate('Session modality')}
              data={MODALITIES.map((m) => ({ value: m, label: translate(MODALITY_LABELS[m] ?? m) }))}
              value={state.session_modality}
              allowDeselect={false}
              onChange={(value) => set('session_modality', value ?? 'in-person')}
            />
            <Select
              label={translate('Session length (minutes)')}
              data={DURATIONS.map(String)}
              value={state.session_duration}
              allowDeselect={false}
              onChange={(value) => set('session_duration', value ?? '50')}
            />
          </SimpleGrid>
          {(invalid || save.error) && (
            <Alert color="red" variant="light" role="alert">
              {invalid ?? <ServiceText>{save.error?.message}</ServiceText>}
            </Alert>
          )}
          <Group justify="flex-end">
            <Button variant="default" onClick={onClose}>
              {translate('Cancel')}
            </Button>
            <Button type="submit" loading={save.isPending}>
              {translate('Save profile')}
            </Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}
