import { Anchor, Button, Group, Modal, Select, Stack, Stepper, Text, Textarea } from '@mantine/core';
import { IconDownload, IconExternalLink } from '@tabler/icons-react';
import { useEffect, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { sendJson } from '../api/json';
import { phrase, translate } from '../i18n';
import { downloadBytes } from '../lib/download';
import { readStorage, writeStorage } from '../lib/storage';
import { buildTextPdf } from '../lib/textPdf';
import { DialogFooter } from '../ui/DialogFooter';
import { Outcome, SettingsCard, useSave } from './cards';
import { COMPLIANCE_SUMMARY } from './compliance';

export const TOUR_DONE_KEY = 'nuvo_tour_done';

const TOUR: [string, string][] = [
  [phrase('Your home'), phrase('The dashboard opens each morning with today’s sessions, unsigned notes and anything that needs you.')],
  [phrase('Clients and charts'), phrase('Open Clients to find a chart; a chart holds sessions, assessments, plans and records.')],
  [phrase('Notes'), phrase('“New session” opens the note editor. Drafts are kept as you type and nothing is signed without you.')],
  [
    phrase('The assistant'),
    phrase('The sparkle button opens Nuvo’s assistant on every page. Its suggestions are drafts for you to review.'),
  ],
  [phrase('Settings'), phrase('Your profile, session defaults, appearance and support live here, whenever you need them.')],
];

/** A short walk through the main places; taking it once turns the button into "Restart Tour". */
export function HelpCard() {
  const [open, setOpen] = useState(false);
  const [step, setStep] = useState(0);
  const [taken, setTaken] = useState(() => readStorage(TOUR_DONE_KEY) === '1');
  const finish = () => {
    writeStorage(TOUR_DONE_KEY, '1');
    setTaken(true);
    setOpen(false);
  };
  return (
    <SettingsCard title="Help and app tour" description="A short tour of Nuvo, and the documentation.">
      <Group gap="sm">
        <Button
          onClick={() => {
            setStep(0);
            setOpen(true);
          }}
        >
          {taken ? translate('Restart Tour') : translate('Start App Tour')}
        </Button>
        <Button component={Link} to="/docs" variant="light" rightSection={<IconExternalLink size={14} />}>
          {translate('View Documentation')}
        </Button>
      </Group>
      <Modal opened={open} onClose={() => setOpen(false)} title={translate('App tour')} size="lg">
        <Stepper active={step} onStepClick={setStep} size="xs" orientation="vertical">
          {TOUR.map(([title, body]) => (
            <Stepper.Step key={title} label={translate(title)}>
              <Text size="sm">{translate(body)}</Text>
            </Stepper.Step>
          ))}
        </Stepper>
        <Group justify="flex-end" mt="md">
          <Button variant="default" onClick={() => setStep((s) => Math.max(0, s - 1))} disabled={step === 0}>
            {translate('Back')}
          </Button>
          {step < TOUR.length - 1 ? (
            <Button onClick={() => setStep((s) => s + 1)}>{translate('Next')}</Button>
          ) : (
            <Button onClick={finish}>{translate('Finish tour')}</Button>
          )}
        </Group>
      </Modal>
    </SettingsCard>
  );
}

const TOPICS: [string, string][] = [
  ['tier', phrase('Account stage change')],
  ['problem', phrase('Something is not working')],
  ['idea', phrase('An idea or request')],
  ['other', phrase('Something else')],
];

/** Messages to support; "?feedback=tier" (from the account stage) opens it ready for a stage change. */
export function SupportCard() {
  const [params, setParams] = useSearchParams();
  const [open, setOpen] = useState(false);
  const [topic, setTopic] = useState('problem');
  const [message, setMessage] = useState('');
  const save = useSave();

  useEffect(() => {
    if (params.get('feedback') !== 'tier') return;
    setTopic('tier');
    setOpen(true);
    const next = new URLSearchParams(params);
    next.delete('feedback');
    next.set('section', 'Support');
    setParams(next, { replace: true });
  }, [params, setParams]);

  const submit = () =>
    save.run(async () => {
      if (!message.trim()) throw new Error(translate('Write a message for support.'));
      await sendJson('POST', '/support/requests', { topic, message }, { fallback: 'Could not send your message.' });
      setMessage('');
      setOpen(false);
    });

  return (
    <SettingsCard title="Support" description="Questions, problems and account-stage changes go to the Nuvo support team.">
      <Group justify="space-between">
        <Outcome error={open ? null : save.error} confirmed={save.confirmed} message="Sent. Support will reply by email." />
        <Button variant="light" onClick={() => setOpen(true)} ml="auto">
          {translate('Contact support')}
        </Button>
      </Group>
      <Modal opened={open} onClose={() => setOpen(false)} title={translate('Contact support')}>
        <Stack gap="sm">
          <Select
            label={translate('What is it about?')}
            data={TOPICS.map(([value, label]) => ({ value, label: translate(label) }))}
            value={topic}
            onChange={(value) => value && setTopic(value)}
            allowDeselect={false}
            comboboxProps={{ withinPortal: false }}
          />
          <Textarea
            label={translate('Message')}
            description={translate('Leave client names and details out; support never needs them.')}
            value={message}
            onChange={(event) => setMessage(event.currentTarget.value)}
            minRows={4}
            autosize
            maxLength={4000}
          />
          <DialogFooter error={save.error} onCancel={() => setOpen(false)}>
            <Button onClick={() => void submit()} loading={save.busy}>
              {translate('Send')}
            </Button>
          </DialogFooter>
        </Stack>
      </Modal>
    </SettingsCard>
  );
}

const LEGAL: [string, string][] = [
  [phrase('Privacy policy'), '/privacy'],
  [phrase('HIPAA and security'), '/privacy-and-compliance'],
  [phrase('How Nuvo uses AI'), '/how-nuvo-uses-ai'],
  [phrase('SMS policy'), '/sms-policy'],
];

export function LegalCard() {
  const save = useSave();
  const [note, setNote] = useState<string | null>(null);
  const download = () =>
    save.run(async () => {
      setNote(null);
      let result;
      try {
        result = await buildTextPdf({
          title: translate('HIPAA compliance summary'),
          meta: [translate('Nuvo Desktop')],
          blocks: COMPLIANCE_SUMMARY.map(([heading, text]) => ({ heading: translate(heading), text: translate(text) })),
          footer: translate('HIPAA compliance summary'),
        });
      } catch (failure) {
        throw new Error(translate('Could not make the PDF.'), { cause: failure });
      }
      downloadBytes('nuvo-hipaa-compliance-summary.pdf', result.bytes, 'application/pdf');
      if (result.missingCharacters.length > 0)
        setNote(translate('Some characters could not be drawn in the PDF; switch the language to English for a complete copy.'));
    });
  return (
    <SettingsCard title="Legal and policies">
      <Stack gap={6}>
        {LEGAL.map(([label, path]) => (
          <Anchor key={path} component={Link} to={path} size="sm">
            {translate(label)}
          </Anchor>
        ))}
      </Stack>
      <Group justify="space-between">
        <Outcome error={save.error} confirmed={false} message="" />
        {note && (
          <Text size="sm" c="dimmed">
            {note}
          </Text>
        )}
        <Button variant="light" leftSection={<IconDownload size={16} />} onClick={() => void download()} loading={save.busy} ml="auto">
          {translate('HIPAA compliance summary (PDF)')}
        </Button>
      </Group>
    </SettingsCard>
  );
}
