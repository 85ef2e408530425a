import {
  Alert,
  Box,
  Button,
  Center,
  Checkbox,
  Chip,
  Container,
  Grid,
  Group,
  Loader,
  Paper,
  Select,
  SimpleGrid,
  Stack,
  Text,
  Textarea,
  TextInput,
  ThemeIcon,
  Title,
  UnstyledButton,
} from '@mantine/core';
import { IconCheck, IconFlask, IconMinus, IconPlayerSkipForward, IconUserPlus } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Navigate, useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { DISCIPLINES, PRACTICE_STATES } from '../auth/registration.logic';
import { phrase, translate } from '../i18n';
import { firstNameOf } from '../home/home.logic';
import { isolate } from '../lib/bidi';
import {
  completeTrainee,
  createFirstCase,
  createSampleCase,
  fetchTraineeState,
  onboardingKeys,
  postProfileText,
  saveTraineeStep,
  sendSchoolVerification,
  skipTraineeStep,
  type TraineeState,
} from './api';
import {
  firstCaseBody,
  graduationYears,
  isWelcomeBack,
  profileText,
  PROFILE_QUESTIONS,
  schoolEmailVerified,
  STEP_COUNT,
  supervisorBody,
  trainingBody,
  TRAINEE_STEP_NAMES,
  traineeShownStep,
  type FirstCaseForm,
} from './wizard.logic';

const CHOICES: Record<string, string[]> = {
  doc_style: [phrase('SOAP'), phrase('DAP'), phrase('BIRP'), phrase('Narrative'), phrase('Other')],
  response_style: [phrase('Concise & scannable'), phrase('Balanced'), phrase('Detailed & thorough')],
  tone: [phrase('Warm & collegial'), phrase('Clinical & precise'), phrase('Direct & punchy'), phrase('Reflective'), phrase('Other')],
};

const message = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : translate(fallback));

function StepRail({ state, current }: { state: TraineeState; current: number }) {
  const saved = state.step ?? 0;
  const skipped = state.skipped_steps ?? [];
  return (
    <Stack gap="xs" component="nav" aria-label={translate('Setup steps')}>
      <Text size="sm" c="dimmed" fw={600}>
        {translate('Step {n} of {total}', { n: current, total: STEP_COUNT })}
      </Text>
      {TRAINEE_STEP_NAMES.map((name, i) => {
        const n = i + 1;
        const isSkipped = skipped.includes(n);
        const done = n <= saved && !isSkipped;
        return (
          <Group key={name} gap="sm" wrap="nowrap" aria-current={n === current ? 'step' : undefined}>
            <ThemeIcon
              size={24}
              radius="xl"
              variant={n === current ? 'filled' : 'light'}
              color={done ? 'teal' : isSkipped ? 'gray' : 'nuvo'}
            >
              {done ? <IconCheck size={14} /> : isSkipped ? <IconMinus size={14} /> : <Text size="xs">{n}</Text>}
            </ThemeIcon>
            <Text size="sm" fw={n === current ? 700 : 400} c={n === current ? undefined : 'dimmed'}>
              {translate(name)}
            </Text>
          </Group>
        );
      })}
    </Stack>
  );
}

function Footer({
  busy,
  onNext,
  nextLabel = 'Next',
  skip,
  disabled,
}: {
  busy: boolean;
  onNext?: () => void;
  nextLabel?: string;
  skip?: ReactNode;
  disabled?: boolean;
}) {
  return (
    <Group justify="space-between" mt="md">
      <div>{skip}</div>
      {onNext && (
        <Button onClick={onNext} loading={busy} disabled={disabled}>
          {translate(nextLabel)}
        </Button>
      )}
    </Group>
  );
}

const EMPTY_CASE: FirstCaseForm = {
  preferred: '',
  first_name: '',
  last_name: '',
  email: '',
  phone: '',
  presenting_concerns: '',
  notes: '',
};

/** The new trainee's five steps; each is saved on the service, so setup resumes where it stopped. */
export function TraineeWelcome() {
  const { therapist, refreshTherapist } = useAuth();
  const navigate = useNavigate();
  const loaded = useQuery({ queryKey: onboardingKeys.trainee, queryFn: fetchTraineeState, retry: false, refetchOnWindowFocus: false });
  const [state, setState] = useState<TraineeState | null>(null);
  const [step, setStep] = useState(1);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [ack, setAck] = useState(false);
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const [training, setTraining] = useState({
    discipline: '',
    practice_state: '',
    school_email: '',
    training_program: '',
    expected_graduation_year: '',
  });
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [supervisors, setSupervisors] = useState({
    site_name_person: '',
    site_email: '',
    site_name: '',
    hasSchool: false,
    school_name: '',
    school_email: '',
  });
  const [caseChoice, setCaseChoice] = useState<'real' | null>(null);
  const [caseForm, setCaseForm] = useState<FirstCaseForm>(EMPTY_CASE);
  // The client made for "Add case and finish": a retry after a failed step save reuses it.
  const createdCase = useRef<number | null>(null);

  useEffect(() => {
    const data = loaded.data;
    if (!data || state) return;
    setState(data);
    setStep(traineeShownStep(data.step));
    const d = data.data ?? {};
    setTraining({
      discipline: d.discipline ?? '',
      practice_state: d.practice_state ?? '',
      school_email: d.school_email ?? '',
      training_program: d.training_program ?? '',
      expected_graduation_year: d.expected_graduation_year ? String(d.expected_graduation_year) : '',
    });
    const site = d.supervisors?.find((s) => s.role === 'site');
    const school = d.supervisors?.find((s) => s.role === 'school');
    setSupervisors({
      site_name_person: site?.name ?? '',
      site_email: site?.email ?? '',
      site_name: site?.site_name ?? '',
      hasSchool: !!school,
      school_name: school?.name ?? '',
      school_email: school?.email ?? '',
    });
  }, [loaded.data, state]);

  if (loaded.isPending) {
    return (
      <Center mih="100vh">
        <Loader aria-label={translate('Loading')} />
      </Center>
    );
  }
  if (loaded.isError) {
    return (
      <Center mih="100vh" p="md">
        <Alert color="red" title={translate('Could not load onboarding state.')}>
          <Button mt="sm" size="xs" variant="light" onClick={() => void loaded.refetch()}>
            {translate('Try again')}
          </Button>
        </Alert>
      </Center>
    );
  }
  if (loaded.data?.completed) return <Navigate to="/t/dashboard" replace />;
  if (!state) return null;

  const run = async (work: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(message(failure, fallback));
    } finally {
      setBusy(false);
    }
  };
  const afterSave = (next: TraineeState) => {
    setState(next);
    setStep(traineeShownStep(next.step));
  };
  const save = (n: number, body: unknown) => run(async () => afterSave(await saveTraineeStep(n, body)), 'Could not save this step.');
  const skip = (n: number) => run(async () => afterSave(await skipTraineeStep(n)), 'Could not skip this step.');
  const finish = async (target: string) => {
    await completeTrainee();
    await refreshTherapist();
    void navigate(target, { replace: true, state: { onboarded: true } });
  };
  const finishWithCase = (kind: 'real' | 'sample') =>
    run(async () => {
      let id = createdCase.current;
      if (id === null) {
        if (kind === 'real') {
          const created = await createFirstCase(firstCaseBody(caseForm));
          id = Number(created?.id ?? created?.patient?.id);
        } else {
          id = Number((await createSampleCase())?.patient?.id);
        }
        if (!Number.isSafeInteger(id) || id <= 0)
          throw new Error(translate(kind === 'real' ? 'Could not create the case.' : 'Could not create the sample case.'));
        createdCase.current = id;
      }
      await saveTraineeStep(5, kind === 'real' ? { created_patient_id: id } : { used_sample: true });
      await finish(`/t/workspace?first=1&patient=${id}`);
    }, 'Could not finish setup.');
  const skipCase = () =>
    run(async () => {
      await saveTraineeStep(5, {});
      await finish('/t/dashboard');
    }, 'Could not finish setup.');

  const verified =
    schoolEmailVerified(state.data?.school_email, state.data?.school_email_verified, training.school_email) && sentTo === null;
  const years = graduationYears(new Date());
  const skipButton = (n: number, label: string) => (
    <Button variant="subtle" color="gray" onClick={() => void skip(n)} disabled={busy}>
      {translate(label)}
    </Button>
  );

  let body: ReactNode;
  if (step === 1) {
    body = (
      <Stack>
        <Title order={1} fz={26}>
          {translate('Welcome to Nuvo, {name}', { name: isolate(firstNameOf(therapist)) })}
        </Title>
        {isWelcomeBack(therapist?.created_at, state.step, new Date()) && (
          <Alert variant="light" color="blue">
            {translate("Welcome back - we've improved trainee onboarding. Takes 2 minutes.")}
          </Alert>
        )}
        <Text c="dimmed">{translate('A few questions so Nuvo fits your training, your site and the way you write.')}</Text>
        <Paper withBorder p="md" radius="md">
          <Checkbox
            checked={ack}
            onChange={(e) => setAck(e.currentTarget.checked)}
            label={translate(
              "I understand Nuvo is between me and my placement site, and I'll use it within my program's and site's policies.",
            )}
          />
        </Paper>
        <Footer
          busy={busy}
          disabled={!ack}
          onNext={() => void save(1, { acknowledged: true })}
          skip={skipButton(1, phrase("Skip - I'll set up later"))}
        />
      </Stack>
    );
  } else if (step === 2) {
    body = (
      <Stack>
        <Title order={1} fz={26}>
          {translate('Introduce yourself to Nuvo')}
        </Title>
        <Text c="dimmed">{translate('Every answer is optional.')}</Text>
        {PROFILE_QUESTIONS.map((q) =>
          CHOICES[q.key] ? (
            <div key={q.key}>
              <Text size="sm" fw={500} mb={6}>
                {translate(q.label)}
              </Text>
              <Group gap="xs">
                {(CHOICES[q.key] ?? []).map((choice) => (
                  <Chip
                    key={choice}
                    checked={answers[q.key] === choice}
                    // A second tap clears the choice.
                    onChange={() => setAnswers((a) => ({ ...a, [q.key]: a[q.key] === choice ? '' : choice }))}
                  >
                    {translate(choice)}
                  </Chip>
                ))}
              </Group>
            </div>
          ) : (
            <Textarea
              key={q.key}
              label={translate(q.label)}
              autosize
              minRows={1}
              maxRows={4}
              value={answers[q.key] ?? ''}
              onChange={(e) => {
                const value = e.currentTarget.value;
                setAnswers((a) => ({ ...a, [q.key]: value }));
              }}
            />
          ),
        )}
        <Footer
          busy={busy}
          onNext={() => {
            const text = profileText(answers);
            if (text) postProfileText(text);
            void save(2, {});
          }}
          skip={skipButton(2, phrase('Skip for now'))}
        />
      </Stack>
    );
  } else if (step === 3) {
    body = (
      <Stack>
        <Title order={1} fz={26}>
          {translate('Tell us about your training')}
        </Title>
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          <Select
            label={translate('Field')}
            data={DISCIPLINES.map((d) => ({ value: d.id, label: translate(d.label) }))}
            value={training.discipline || null}
            onChange={(v) => setTraining((t) => ({ ...t, discipline: v ?? '' }))}
            clearable
          />
          <Select
            label={translate('State')}
            data={PRACTICE_STATES.map((s) => ({ value: s.code, label: s.name }))}
            value={training.practice_state || null}
            onChange={(v) => setTraining((t) => ({ ...t, practice_state: v ?? '' }))}
            searchable
            clearable
          />
        </SimpleGrid>
        <Group align="flex-end" wrap="nowrap">
          <TextInput
            style={{ flex: 1 }}
            label={translate('School email')}
            type="email"
            value={training.school_email}
            onChange={(e) => {
              const value = e.currentTarget.value;
              setTraining((t) => ({ ...t, school_email: value }));
            }}
          />
          <Button
            variant="light"
            disabled={busy}
            onClick={() =>
              void run(async () => {
                const answer = await sendSchoolVerification(training.school_email);
                setSentTo(answer?.sent_to ?? training.school_email.trim());
              }, 'Could not send verification email.')
            }
          >
            {verified ? translate('Resend verification') : translate('Send verification')}
          </Button>
        </Group>
        {sentTo && (
          <Text size="sm" c="teal.4">
            {translate('We sent a verification link to {sent_to}.', { sent_to: sentTo })}
          </Text>
        )}
        {verified && (
          <Text size="sm" c="teal.4">
            {translate('School email verified.')}
          </Text>
        )}
        <TextInput
          label={translate('School or program')}
          value={training.training_program}
          onChange={(e) => {
            const value = e.currentTarget.value;
            setTraining((t) => ({ ...t, training_program: value }));
          }}
        />
        <Select
          label={translate('Expected graduation year')}
          data={years}
          value={training.expected_graduation_year || null}
          onChange={(v) => setTraining((t) => ({ ...t, expected_graduation_year: v ?? '' }))}
          clearable
        />
        <Footer busy={busy} onNext={() => void save(3, trainingBody(training))} />
      </Stack>
    );
  } else if (step === 4) {
    const field = (key: keyof typeof supervisors, label: string, type = 'text') => (
      <TextInput
        label={translate(label)}
        type={type}
        value={String(supervisors[key])}
        onChange={(e) => {
          const value = e.currentTarget.value;
          setSupervisors((s) => ({ ...s, [key]: value }));
        }}
      />
    );
    body = (
      <Stack>
        <Title order={1} fz={26}>
          {translate('Your human supervisor')}
        </Title>
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          {field('site_name_person', 'Site supervisor name')}
          {field('site_email', 'Site supervisor email', 'email')}
        </SimpleGrid>
        {field('site_name', 'Placement site name')}
        <Checkbox
          checked={supervisors.hasSchool}
          onChange={(e) => {
            const checked = e.currentTarget.checked;
            setSupervisors((s) => ({ ...s, hasSchool: checked }));
          }}
          label={translate('I also have a school supervisor')}
        />
        {supervisors.hasSchool && (
          <SimpleGrid cols={{ base: 1, sm: 2 }}>
            {field('school_name', 'School supervisor name')}
            {field('school_email', 'School supervisor email', 'email')}
          </SimpleGrid>
        )}
        <Text size="sm" c="dimmed">
          {translate("We won't contact your supervisor - this is for your own reference. Supervisor accounts are coming later.")}
        </Text>
        <Footer busy={busy} onNext={() => void save(4, supervisorBody(supervisors))} />
      </Stack>
    );
  } else {
    const caseField = (key: keyof FirstCaseForm, label: string) => (
      <TextInput
        label={translate(label)}
        value={caseForm[key]}
        onChange={(e) => {
          const value = e.currentTarget.value;
          setCaseForm((f) => ({ ...f, [key]: value }));
        }}
      />
    );
    body = (
      <Stack>
        <Title order={1} fz={26}>
          {translate('Add a case to start')}
        </Title>
        <SimpleGrid cols={{ base: 1, sm: 3 }}>
          <ChoiceCard
            icon={<IconUserPlus size={20} />}
            title={translate('Add a real case')}
            active={caseChoice === 'real'}
            onClick={() => setCaseChoice('real')}
          />
          <ChoiceCard
            icon={<IconFlask size={20} />}
            title={translate('Use a sample case')}
            hint={translate('A fictional client with two prior sessions.')}
            onClick={() => void finishWithCase('sample')}
            disabled={busy}
          />
          <ChoiceCard
            icon={<IconPlayerSkipForward size={20} />}
            title={translate("Skip - I'll add a case later")}
            onClick={() => void skipCase()}
            disabled={busy}
          />
        </SimpleGrid>
        {caseChoice === 'real' && (
          <Paper withBorder p="md" radius="md">
            <Stack gap="sm">
              {caseField('preferred', phrase('Preferred name or initials'))}
              <SimpleGrid cols={{ base: 1, sm: 2 }}>
                {caseField('first_name', phrase('First name'))}
                {caseField('last_name', phrase('Last name'))}
                {caseField('email', phrase('Email (your reference)'))}
                {caseField('phone', phrase('Phone (your reference)'))}
              </SimpleGrid>
              <Textarea
                label={translate('Presenting concerns')}
                autosize
                minRows={2}
                value={caseForm.presenting_concerns}
                onChange={(e) => {
                  const value = e.currentTarget.value;
                  setCaseForm((f) => ({ ...f, presenting_concerns: value }));
                }}
              />
              <Textarea
                label={translate('Notes')}
                autosize
                minRows={2}
                value={caseForm.notes}
                onChange={(e) => {
                  const value = e.currentTarget.value;
                  setCaseForm((f) => ({ ...f, notes: value }));
                }}
              />
              <Group justify="flex-end">
                <Button onClick={() => void finishWithCase('real')} loading={busy}>
                  {translate('Add case and finish')}
                </Button>
              </Group>
            </Stack>
          </Paper>
        )}
      </Stack>
    );
  }

  return (
    <Box mih="100vh" py="xl" px="md">
      <Container size="lg">
        <Group mb="lg" gap="xs">
          <img src="/favicon.svg" alt="" width={28} height={28} />
          <Text fw={700}>{translate('Trainee setup')}</Text>
        </Group>
        <Grid gap="xl">
          <Grid.Col span={{ base: 12, md: 3 }}>
            <Paper withBorder radius="lg" p="lg">
              <StepRail state={state} current={step} />
            </Paper>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 9 }}>
            <Paper withBorder radius="lg" p="xl">
              {error && (
                <Alert color="red" variant="light" mb="md" role="alert">
                  {error}
                </Alert>
              )}
              {body}
            </Paper>
          </Grid.Col>
        </Grid>
      </Container>
    </Box>
  );
}

function ChoiceCard({
  icon,
  title,
  hint,
  onClick,
  active,
  disabled,
}: {
  icon: ReactNode;
  title: string;
  hint?: string;
  onClick: () => void;
  active?: boolean;
  disabled?: boolean;
}) {
  return (
    <UnstyledButton onClick={onClick} disabled={disabled} aria-pressed={active}>
      <Paper withBorder radius="md" p="md" h="100%" style={{ borderColor: active ? 'var(--mantine-color-nuvo-5)' : undefined }}>
        <ThemeIcon variant="light" mb="xs">
          {icon}
        </ThemeIcon>
        <Text fw={600}>{title}</Text>
        {hint && (
          <Text size="xs" c="dimmed">
            {hint}
          </Text>
        )}
      </Paper>
    </UnstyledButton>
  );
}

export default TraineeWelcome;
