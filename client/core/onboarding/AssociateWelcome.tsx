import {
  Alert,
  Box,
  Button,
  Center,
  Chip,
  Container,
  Group,
  Loader,
  Paper,
  Radio,
  SimpleGrid,
  Stack,
  Stepper,
  Text,
  TextInput,
  Title,
} from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState, type ReactNode } from 'react';
import { Navigate, useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { phrase, translate } from '../i18n';
import { DateField } from '../ui/CalendarFields';
import { completeAssociate, fetchAssociateState, onboardingKeys, saveAssociateStep, type AssociateData } from './api';
import { associateNextStep, associateShownStep, STEP_COUNT } from './wizard.logic';

export const PRACTICE_SETTINGS = [
  phrase('Agency or community clinic'),
  phrase('Group practice'),
  phrase('Private practice under supervision'),
  phrase('School-based'),
  phrase('Other'),
];
export const PRIORITIES = [
  phrase('Notes'),
  phrase('Clients'),
  phrase('Schedule'),
  phrase('Consult'),
  phrase('Outcomes'),
  phrase('Portal'),
  phrase('Apps'),
  phrase('Reports'),
];
const STEP_TITLES = [
  phrase('Welcome to Associate Mode'),
  phrase('Practice setting'),
  phrase('Licensure and supervision'),
  phrase('Dashboard priorities'),
  phrase('Ready'),
];

const EMPTY: AssociateData = {
  practice_setting: null,
  credential_number: null,
  licensure_board: null,
  supervisor_name: null,
  supervisor_license: null,
  associate_registration_date: null,
  licensure_target_date: null,
  dashboard_focus: [],
};

/** The associate's five steps; the whole form travels with every save. */
export function AssociateWelcome() {
  const { refreshTherapist } = useAuth();
  const navigate = useNavigate();
  const loaded = useQuery({ queryKey: onboardingKeys.associate, queryFn: fetchAssociateState, retry: false, refetchOnWindowFocus: false });
  const [ready, setReady] = useState(false);
  const [step, setStep] = useState(1);
  const [data, setData] = useState<AssociateData>(EMPTY);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!loaded.data || ready) return;
    setStep(associateShownStep(loaded.data.step));
    setData({ ...EMPTY, ...(loaded.data.data ?? {}) });
    setReady(true);
  }, [loaded.data, ready]);

  if (loaded.isPending) {
    return (
      <Center mih="100vh">
        <Loader aria-label={translate('Loading')} />
      </Center>
    );
  }
  if (loaded.data?.completed) return <Navigate to="/a/dashboard" replace />;

  const next = async () => {
    setBusy(true);
    setError(null);
    try {
      if (step === STEP_COUNT) {
        await completeAssociate(data);
        await refreshTherapist();
        void navigate('/a/dashboard', { replace: true });
        return;
      }
      let answer: number | undefined;
      try {
        answer = (await saveAssociateStep(step, data))?.step;
      } catch (failure) {
        // A refused save keeps the step it had; the wizard still moves on and the next save sends everything again.
        setError(failure instanceof Error ? failure.message : translate('Could not save this step.'));
      }
      setStep(associateNextStep(step, answer));
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not finish setup.'));
    } finally {
      setBusy(false);
    }
  };
  const setField = (key: keyof AssociateData, value: string) => setData((d) => ({ ...d, [key]: value.trim() === '' ? null : value }));
  const text = (key: keyof AssociateData, label: string) => (
    <TextInput label={translate(label)} value={(data[key] as string | null) ?? ''} onChange={(e) => setField(key, e.currentTarget.value)} />
  );
  const day = (key: keyof AssociateData, label: string) => (
    <DateField label={translate(label)} value={(data[key] as string | null) ?? ''} onChange={(value) => setField(key, value)} />
  );

  let body: ReactNode;
  if (step === 1) {
    body = (
      <Text>
        {translate(
          'Moving up from a trainee account? Everything came with you - your clients, notes, supervision history, and growth log are all still here. Billing and Finances are now unlocked too.',
        )}
      </Text>
    );
  } else if (step === 2) {
    body = (
      <Radio.Group
        value={data.practice_setting ?? ''}
        onChange={(value) => setData((d) => ({ ...d, practice_setting: value }))}
        label={translate('Where do you practice?')}
      >
        <Stack gap="xs" mt="xs">
          {PRACTICE_SETTINGS.map((s) => (
            <Radio key={s} value={s} label={translate(s)} />
          ))}
        </Stack>
      </Radio.Group>
    );
  } else if (step === 3) {
    body = (
      <SimpleGrid cols={{ base: 1, sm: 2 }}>
        {text('credential_number', phrase('Registration or license number'))}
        {text('licensure_board', phrase('Board or track'))}
        {text('supervisor_name', phrase('Supervisor name'))}
        {text('supervisor_license', phrase('Supervisor license'))}
        {day('associate_registration_date', phrase('Associate registration date'))}
        {day('licensure_target_date', phrase('Target licensure date (optional)'))}
      </SimpleGrid>
    );
  } else if (step === 4) {
    body = (
      <Stack gap="xs">
        <Text size="sm" c="dimmed">
          {translate('Pick what your dashboard should put first.')}
        </Text>
        <Chip.Group multiple value={data.dashboard_focus ?? []} onChange={(value) => setData((d) => ({ ...d, dashboard_focus: value }))}>
          <Group gap="xs">
            {PRIORITIES.map((p) => (
              <Chip key={p} value={p}>
                {translate(p)}
              </Chip>
            ))}
          </Group>
        </Chip.Group>
      </Stack>
    );
  } else {
    body = <Text>{translate('Your dashboard is ready.')}</Text>;
  }

  return (
    <Box mih="100vh" py="xl" px="md">
      <Container size="md">
        <Group mb="lg" gap="xs">
          <img src="/favicon.svg" alt="" width={28} height={28} />
          <Text fw={700}>{translate('Associate setup')}</Text>
        </Group>
        {loaded.isError && (
          <Alert color="red" variant="light" mb="md">
            {translate('Could not load onboarding state.')}
          </Alert>
        )}
        <Paper withBorder radius="lg" p="xl">
          <Stepper active={step - 1} size="sm" mb="xl" allowNextStepsSelect={false}>
            {STEP_TITLES.map((title) => (
              <Stepper.Step key={title} label={translate(title)} />
            ))}
          </Stepper>
          <Stack>
            <Title order={1} fz={24}>
              {translate(STEP_TITLES[step - 1] ?? '')}
            </Title>
            {error && (
              <Alert color="red" variant="light" role="alert">
                {error}
              </Alert>
            )}
            {body}
            <Group justify="space-between" mt="md">
              <Button variant="default" onClick={() => setStep((s) => Math.max(1, s - 1))} disabled={step === 1 || busy}>
                {translate('Back')}
              </Button>
              <Button onClick={() => void next()} disabled={busy}>
                {busy ? translate('Saving...') : step === STEP_COUNT ? translate('Open dashboard') : translate('Next')}
              </Button>
            </Group>
          </Stack>
        </Paper>
      </Container>
    </Box>
  );
}

export default AssociateWelcome;
