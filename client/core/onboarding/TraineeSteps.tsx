import { Alert, Button, Checkbox, Chip, Group, Paper, Select, SimpleGrid, Stack, Text, Textarea, TextInput, Title } from '@mantine/core';
import { IconFlask, IconPlayerSkipForward, IconUserPlus } from '@tabler/icons-react';
import { DISCIPLINES, PRACTICE_STATES } from '../auth/registration.logic';
import { phrase, translate } from '../i18n';
import { firstNameOf } from '../home/home.logic';
import { isolate } from '../lib/bidi';
import { postProfileText } from './api';
import { ChoiceCard, Footer } from './TraineeParts';
import type { TraineeWizard } from './useTraineeWelcome';
import {
  graduationYears,
  isWelcomeBack,
  profileText,
  PROFILE_QUESTIONS,
  supervisorBody,
  trainingBody,
  type FirstCaseForm,
} from './wizard.logic';

const CHOICES: Record<string, string[]> = {
  doc_style: [phrase('SOAP'), phrase('DAP'), phrase('BIRP'), phrase('Narrative'), phrase('Other')],
  response_style: [phrase('Concise & scannable'), phrase('Balanced'), phrase('Detailed & thorough')],
  tone: [phrase('Warm & collegial'), phrase('Clinical & precise'), phrase('Direct & punchy'), phrase('Reflective'), phrase('Other')],
};

/** A step's way out without answering it; the step is recorded as skipped. */
function SkipButton({ w, n, label }: { w: TraineeWizard; n: number; label: string }) {
  return (
    <Button variant="subtle" color="gray" onClick={() => void w.skip(n)} disabled={w.busy}>
      {translate(label)}
    </Button>
  );
}

/** Step 1: the welcome and the acknowledgement of the placement's policies. */
export function WelcomeStep({ w }: { w: TraineeWizard }) {
  const { therapist, state, ack, setAck, busy, save } = w;
  return (
    <Stack>
      <Title order={1} fz={26}>
        {translate('Welcome to Nuvo, {name}', { name: isolate(firstNameOf(therapist)) })}
      </Title>
      {isWelcomeBack(therapist?.created_at, state?.step, new Date()) && (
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
        skip={<SkipButton w={w} n={1} label={phrase("Skip - I'll set up later")} />}
      />
    </Stack>
  );
}

/** Step 2: how the trainee writes and wants answers, all optional. */
export function ProfileStep({ w }: { w: TraineeWizard }) {
  const { answers, setAnswers, busy, save } = w;
  return (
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
        skip={<SkipButton w={w} n={2} label={phrase('Skip for now')} />}
      />
    </Stack>
  );
}

/** Step 3: field, state, school email (verified by a link) and program. */
export function TrainingStep({ w }: { w: TraineeWizard }) {
  const { training, setTraining, busy, sentTo, verified, sendVerification, save } = w;
  const years = graduationYears(new Date());
  return (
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
        <Button variant="light" disabled={busy} onClick={() => void sendVerification()}>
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
}

/** Step 4: the site and school supervisors, for the trainee's own reference. */
export function SupervisorStep({ w }: { w: TraineeWizard }) {
  const { supervisors, setSupervisors, busy, save } = w;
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
  return (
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
}

/** Step 5: a real case, the sample case, or none yet; each finishes setup. */
export function CaseStep({ w }: { w: TraineeWizard }) {
  const { caseChoice, setCaseChoice, caseForm, setCaseForm, busy, finishWithCase, skipCase } = w;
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
  return (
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
