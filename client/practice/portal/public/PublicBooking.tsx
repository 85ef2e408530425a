import { Alert, Anchor, Autocomplete, Button, Checkbox, Radio, Container, Group, Loader, Paper, Progress, Select, Stack, Text, Textarea, TextInput, Title } from '@mantine/core';
import { useDebouncedValue } from '@mantine/hooks';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link, useParams } from 'react-router';
import { translate } from '../../../core/i18n';
import { BOOKING_STEPS, CHOICES, needsHelpNow, payerSuggestions, searchesPayers, TOPICS } from './booking.logic';
import { getPublic, sendPublic, type PublicProfile } from './publicApi';

type Answers = Record<string, string | string[]>;
interface SentRequest {
  message: string;
  insurance_result?: { coverage?: { status: string; message?: string } } | null;
}

const options = (key: string) => (CHOICES[key] ?? []).map(([value, label]) => ({ value, label: translate(label) }));

function CrisisCard() {
  return (
    <Alert color="red" variant="light" title={translate('If you are not safe right now')} data-testid="booking-crisis">
      <Text size="sm">{translate('Call or text 988 (Suicide & Crisis Lifeline), text HOME to 741741, or call 911.')}</Text>
      <Group gap="xs" mt="xs">
        <Button component="a" href="tel:988" color="red" size="xs">
          {translate('Call 988')}
        </Button>
        <Button component="a" href="tel:911" color="red" variant="light" size="xs">
          {translate('Call 911')}
        </Button>
      </Group>
    </Alert>
  );
}

/** "/book/:slug": a structured care request to one clinician, in six short steps. */
export function PublicBooking() {
  const { slug = '' } = useParams();
  const profile = useQuery({
    queryKey: ['public', 'profile', slug],
    queryFn: ({ signal }) => getPublic<{ profile: PublicProfile }>(`/public/profile/${encodeURIComponent(slug)}`, 'This booking link is not available.', signal),
    retry: false,
  });
  const [step, setStep] = useState(0);
  const [basics, setBasics] = useState({ name: '', email: '', phone: '', prospect_state: '', date_of_birth: '', preferred_times: '', insurance_payer: '', insurance_member_id: '', reason_text: '', company: '' });
  const [age, setAge] = useState<'adult' | 'minor'>('adult');
  const [answers, setAnswers] = useState<Answers>({});
  const [consent, setConsent] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [payerText] = useDebouncedValue(basics.insurance_payer, 250);
  const payers = useQuery({
    queryKey: ['public', 'payers', payerText],
    queryFn: ({ signal }) => getPublic<{ payers: { name: string }[] }>(`/public/payers/search?query=${encodeURIComponent(payerText)}`, 'Could not search plans.', signal),
    enabled: searchesPayers(payerText),
  });
  const send = useMutation({
    mutationFn: () =>
      sendPublic<SentRequest>(
        `/public/profile/${encodeURIComponent(slug)}/request`,
        { ...basics, message: basics.reason_text, prospect_age_band: age, ai_consent: consent, intake_answers: answers },
        'Could not send your request. Please try again.',
      ),
    onError: (e) => setError(e.message),
  });
  const set = (key: keyof typeof basics) => (e: { currentTarget: { value: string } }) => {
    // Read now: the event's target is gone by the time the state update runs.
    const value = e.currentTarget.value;
    setBasics((b) => ({ ...b, [key]: value }));
  };
  const answer = (key: string) => (value: string | null) => setAnswers((a) => ({ ...a, [key]: value ?? '' }));

  if (profile.isPending) return <Loader m="xl" aria-label={translate('Loading…')} />;
  if (profile.isError)
    return (
      <Container size="xs" py="xl">
        <Alert color="red" variant="light">
          {translate('This booking link is not available.')}
        </Alert>
        <Anchor component={Link} to="/find-therapist" size="sm">
          {translate('Find a therapist')}
        </Anchor>
      </Container>
    );
  const p = profile.data.profile;
  const insurance = answers.payment === 'insurance';
  const problem = (): string | null => {
    if (step === 0 && !basics.name.trim()) return translate('Enter your name.');
    if (step === 0 && !basics.email.trim() && !basics.phone.trim()) return translate('Leave an email or a phone number so the practice can reach you.');
    if (step === 0 && basics.prospect_state && !/^[A-Z]{2}$/.test(basics.prospect_state)) return translate('Choose a state.');
    if (step === 1 && !basics.reason_text.trim()) return translate('Tell the clinician briefly what brings you.');
    if (step === 4 && insurance && (!basics.insurance_payer.trim() || !basics.insurance_member_id.trim() || !basics.date_of_birth))
      return translate('With insurance, enter the plan, member ID and date of birth.');
    if (step === 5 && !consent) return translate('Please agree to the screening consent to send your request.');
    return null;
  };
  const next = () => {
    const why = problem();
    setError(why);
    if (why) return;
    if (step < BOOKING_STEPS.length - 1) setStep(step + 1);
    else send.mutate();
  };

  return (
    <Container size="xs" py="lg" px="md">
      <Stack gap="md">
        <div>
          <Text size="xs" tt="uppercase" fw={700} c="dimmed">
            {translate('Request an appointment')}
          </Text>
          <Title order={1} size="h2">
            {p.display_name}
          </Title>
          {p.headline && <Text size="sm">{p.headline}</Text>}
          {!p.accepting_clients && (
            <Alert color="yellow" variant="light" mt="xs">
              {translate('Not currently accepting new clients. You can still send a message.')}
            </Alert>
          )}
        </div>
        {send.isSuccess ? (
          <Paper withBorder radius="md" p="md" data-testid="booking-sent">
            <Stack gap="sm">
              <Title order={2} size="h4">
                {translate('Request sent')}
              </Title>
              <Text size="sm">{send.data.message}</Text>
              {send.data.insurance_result?.coverage?.message && <Text size="sm" c="dimmed">{send.data.insurance_result.coverage.message}</Text>}
              <CrisisCard />
            </Stack>
          </Paper>
        ) : age === 'minor' ? (
          <Paper withBorder radius="md" p="md" data-testid="guardian-card">
            <Title order={2} size="h4">
              {translate('Parent or guardian contact required')}
            </Title>
            <Text size="sm" mt="xs">
              {translate('For anyone under 18, a parent or guardian contacts the practice first. Please do not send health information here.')}
            </Text>
            {p.contact_email && (
              <Anchor href={`mailto:${p.contact_email}`} size="sm">
                {p.contact_email}
              </Anchor>
            )}
            <Button variant="subtle" size="xs" mt="sm" onClick={() => setAge('adult')}>
              {translate('I am 18 or older')}
            </Button>
          </Paper>
        ) : (
          <Paper withBorder radius="md" p="md">
            <Group justify="space-between" mb={6}>
              <Text size="xs" c="dimmed">
                {translate('Step {n} of {total}', { n: step + 1, total: BOOKING_STEPS.length })}
              </Text>
            </Group>
            <Progress value={((step + 1) / BOOKING_STEPS.length) * 100} size="sm" mb="md" aria-label={translate('Step {n} of {total}', { n: step + 1, total: BOOKING_STEPS.length })} />
            <Title order={2} size="h4" mb="sm">
              {translate(BOOKING_STEPS[step] ?? '')}
            </Title>
            <Stack gap="sm">
              {step === 0 && (
                <>
                  <TextInput label={translate('Your name')} required maxLength={120} value={basics.name} onChange={set('name')} />
                  <TextInput label={translate('Email')} type="email" maxLength={254} value={basics.email} onChange={set('email')} />
                  <TextInput label={translate('Phone')} type="tel" maxLength={40} value={basics.phone} onChange={set('phone')} />
                  <Radio.Group label={translate('Age')} value={String(age)} onChange={(v: string) => setAge(v === 'minor' ? 'minor' : 'adult')}>
                    <Group gap="md" mt={4}>
                      <Radio value="adult" label={translate('18 or older')} />
                      <Radio value="minor" label={translate('Under 18')} />
                    </Group>
                  </Radio.Group>
                  {p.served_states.length > 0 ? (
                    <Select label={translate('State')} data={p.served_states} value={basics.prospect_state || null} onChange={(v) => setBasics((b) => ({ ...b, prospect_state: v ?? '' }))} />
                  ) : (
                    <TextInput label={translate('State')} maxLength={2} value={basics.prospect_state} onChange={(e) => { const v = e.currentTarget.value.toUpperCase(); setBasics((b) => ({ ...b, prospect_state: v })); }} />
                  )}
                  {/* Left empty by people; filled in by form robots. */}
                  <input type="text" name="company" tabIndex={-1} autoComplete="off" aria-hidden="true" value={basics.company} onChange={set('company')} style={{ position: 'absolute', left: -9999, height: 0, width: 0, opacity: 0 }} />
                </>
              )}
              {step === 1 && (
                <>
                  <Select label={translate('What brings you in?')} data={options('main_concern')} value={(answers.main_concern as string) || null} onChange={answer('main_concern')} />
                  <Select label={translate('How long has this been going on?')} data={options('timeline')} value={(answers.timeline as string) || null} onChange={answer('timeline')} />
                  <Checkbox.Group label={translate('Topics')} value={(answers.topics as string[]) ?? []} onChange={(v) => setAnswers((a) => ({ ...a, topics: v }))}>
                    <Group gap="xs" mt={4}>
                      {TOPICS.map((t) => (
                        <Checkbox key={t} value={t} label={translate(t)} />
                      ))}
                    </Group>
                  </Checkbox.Group>
                  <Textarea label={translate('In a few words, what would you like help with?')} required autosize minRows={3} maxLength={2000} value={basics.reason_text} onChange={set('reason_text')} />
                </>
              )}
              {step === 2 && (
                <>
                  <Select label={translate('Are you safe right now?')} data={options('safety_concern')} value={(answers.safety_concern as string) || null} onChange={answer('safety_concern')} />
                  <Select label={translate('How soon do you need support?')} data={options('safety_urgency')} value={(answers.safety_urgency as string) || null} onChange={answer('safety_urgency')} />
                  {needsHelpNow(answers) && <CrisisCard />}
                </>
              )}
              {step === 3 && (
                <>
                  <Select label={translate('How would you like to meet?')} data={options('modality')} value={(answers.modality as string) || null} onChange={answer('modality')} />
                  <Select label={translate('When would you like to start?')} data={options('urgency')} value={(answers.urgency as string) || null} onChange={answer('urgency')} />
                  <TextInput label={translate('Times that usually work')} maxLength={500} value={basics.preferred_times} onChange={set('preferred_times')} />
                </>
              )}
              {step === 4 && (
                <>
                  <Select label={translate('How do you plan to pay?')} data={options('payment')} value={(answers.payment as string) || null} onChange={answer('payment')} />
                  {insurance && (
                    <>
                      <Autocomplete
                        label={translate('Insurance plan')}
                        maxLength={120}
                        value={basics.insurance_payer}
                        onChange={(v) => setBasics((b) => ({ ...b, insurance_payer: v }))}
                        data={[...new Set([...(payers.data?.payers.map((x) => x.name) ?? []), ...payerSuggestions(p.accepted_payers)])]}
                      />
                      <TextInput label={translate('Member ID')} maxLength={60} value={basics.insurance_member_id} onChange={set('insurance_member_id')} />
                      <TextInput label={translate('Date of birth')} type="date" value={basics.date_of_birth} onChange={set('date_of_birth')} />
                    </>
                  )}
                </>
              )}
              {step === 5 && (
                <>
                  <Textarea label={translate('What would you like to be different?')} autosize minRows={2} maxLength={1000} value={(answers.goals as string) ?? ''} onChange={(e) => { const v = e.currentTarget.value; setAnswers((a) => ({ ...a, goals: v })); }} />
                  <Textarea label={translate('Anything you would like in a therapist?')} autosize minRows={2} maxLength={1000} value={(answers.preferences as string) ?? ''} onChange={(e) => { const v = e.currentTarget.value; setAnswers((a) => ({ ...a, preferences: v })); }} />
                  <Checkbox checked={consent} onChange={(e) => setConsent(e.currentTarget.checked)} label={translate('I agree that my answers may be screened with AI assistance before the clinician reviews them.')} />
                </>
              )}
              {error && (
                <Text size="sm" c="red" role="alert">
                  {error}
                </Text>
              )}
              <Group justify="space-between">
                <Button variant="default" disabled={step === 0} onClick={() => setStep(step - 1)}>
                  {translate('Back')}
                </Button>
                <Button onClick={next} loading={send.isPending}>
                  {step === BOOKING_STEPS.length - 1 ? translate('Send request') : translate('Next')}
                </Button>
              </Group>
            </Stack>
          </Paper>
        )}
        <Text size="xs" c="dimmed">
          {translate('If you are in crisis, do not wait for a reply: call or text 988, or call 911.')}
        </Text>
      </Stack>
    </Container>
  );
}

export default PublicBooking;
