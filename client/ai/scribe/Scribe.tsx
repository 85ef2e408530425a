import { useEffect, useState } from 'react';
import {
  Alert,
  Badge,
  Button,
  Checkbox,
  Group,
  Loader,
  Paper,
  Progress,
  SegmentedControl,
  Select,
  SimpleGrid,
  Stack,
  Text,
  TextInput,
  Textarea,
  Title,
} from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useNavigate } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { phrase, translate } from '../../core/i18n';
import {
  createClient,
  fetchConsent,
  holdRecording,
  saveCloudDraft,
  saveConsent,
  scribeKeys,
  type AudioImport,
  type HeldRecording,
} from './api';
import { KeptRecording, SessionKindControl, UploadStatus, useClientOptions, useHeldRecording, type SessionKind } from './capture';
import { draftKey, writeLocalDraft, type WorkspaceDraft } from './draft.logic';
import { EMPTY_FORM, ONGOING_FIELDS } from './form';
import { separatedTurns, speakerTranscript } from './import.logic';
import { membersFor, wantsDiarization, type CaseType } from './intake.logic';
import { callAudioMessage, formatElapsed, useRecording, type Recording } from '../../core/lib/audio';

type Stage = 'setup' | 'recording' | 'processing' | 'review';

const REVIEW_FIELDS = ONGOING_FIELDS.filter((field) => field.key !== 'ongoingFunctioningMedicalNecessity');

const CASE_TYPES: { value: CaseType; label: string }[] = [
  { value: 'individual', label: phrase('Individual') },
  { value: 'couple', label: phrase('Couple') },
  { value: 'family', label: phrase('Family') },
  { value: 'group', label: phrase('Group') },
];

/**
 * Listens to a session (the microphone and, when shared, the call's audio) and turns it into a
 * workspace draft. The recording goes to the service only to be transcribed; it is not kept.
 */
export default function Scribe() {
  const { therapist } = useAuth();
  const navigate = useNavigate();
  const [stage, setStage] = useState<Stage>('setup');
  const [patientId, setPatientId] = useState<number | null>(null);
  const [kind, setKind] = useState<SessionKind>('ongoing');
  const [consented, setConsented] = useState(false);
  const [error, setError] = useState('');
  const recording = useHeldRecording();
  const [answer, setAnswer] = useState<AudioImport | null>(null);
  const turns = separatedTurns(answer?.diarization);
  const [target, setTarget] = useState<'existing' | 'new'>('existing');
  const [newClient, setNewClient] = useState({
    first: '',
    last: '',
    display: '',
    clientId: '',
    phone: '',
    email: '',
    caseType: 'individual' as CaseType,
  });
  const [sending, setSending] = useState(false);

  const { clients, options } = useClientOptions();
  const chosen = clients.data?.find((c) => c.id === patientId) ?? null;
  const caseType = ((chosen?.case_type || chosen?.client_type || newClient.caseType) as CaseType) || 'individual';
  const consent = useQuery({
    queryKey: scribeKeys.consent(patientId ?? 0),
    queryFn: () => fetchConsent(patientId!),
    enabled: patientId !== null,
  });
  useEffect(() => {
    if (consent.data !== undefined) setConsented(consent.data);
  }, [consent.data]);

  const confirm = async (value: boolean) => {
    setConsented(value);
    if (patientId === null) return;
    try {
      await saveConsent(patientId, value);
    } catch (failure) {
      setConsented(!value);
      setError(failure instanceof Error ? failure.message : translate('Could not save recording consent.'));
    }
  };

  const draftNote = async (held: HeldRecording) => {
    setError('');
    setStage('processing');
    try {
      const imported = await recording.transcribe(held, {
        mode: kind,
        caseType,
        diarize: wantsDiarization(caseType) ? 'true' : 'false',
        patientId,
      });
      setAnswer(imported);
      setStage('review');
    } catch (failure) {
      setStage('setup');
      setError(failure instanceof Error && failure.message ? failure.message : translate('Something went wrong transcribing the session.'));
    }
  };
  const recorder = useRecording({
    withCall: true,
    onRecording: (finished: Recording) => draftNote(holdRecording(finished, 'scribe-session')),
    onFailure: (sentence) => {
      setStage('setup');
      setError(sentence);
    },
  });

  const start = async () => {
    setError('');
    if (await recorder.start()) setStage('recording');
  };

  const sendToWorkspace = async () => {
    if (!answer) return;
    setError('');
    if (target === 'existing' && patientId === null)
      return setError(translate('Choose an existing client or create a new one before opening Workspace.'));
    if (target === 'new' && !newClient.first.trim() && !newClient.last.trim() && !newClient.display.trim())
      return setError(translate('Add a client name before opening Workspace.'));
    setSending(true);
    try {
      const transcript = turns ? speakerTranscript(turns) : (answer.transcript ?? '');
      const fields = answer.workspaceFields ?? {};
      let id = patientId;
      if (target === 'new') {
        const created = await createClient({
          client_id: newClient.clientId.trim() || `Client-${String(Date.now()).slice(-6)}`,
          first_name: newClient.first.trim() || null,
          last_name: newClient.last.trim() || null,
          display_name: newClient.display.trim() || [newClient.first.trim(), newClient.last.trim()].filter(Boolean).join(' '),
          phone: newClient.phone.trim() || null,
          email: newClient.email.trim() || null,
          case_type: newClient.caseType,
          client_type: newClient.caseType,
          presenting_concerns: fields.presentingProblem || fields.sessionNotes || transcript.slice(0, 1500) || null,
          notes: `Created from Nuvo Scribe transcript.\n\n${transcript.slice(0, 3000)}`,
        });
        id = created.id;
      }
      if (id !== null && consented) await saveConsent(id, true).catch(() => undefined);
      const form = {
        ...EMPTY_FORM,
        caseType,
        members: membersFor(caseType),
        noteFormat: 'SOAP',
        presentingProblem: fields.presentingProblem || fields.sessionNotes || transcript,
        treatmentGoal: fields.treatmentGoal ?? '',
        sessionNotes: fields.sessionNotes || transcript,
        ...Object.fromEntries(ONGOING_FIELDS.map(({ key }) => [key, fields[key] ?? ''])),
        transcript,
        ...(turns ? { speakers: turns } : {}),
      };
      const draft: WorkspaceDraft = {
        form,
        sessionType: kind,
        captureMode: 'live',
        transcriptRetention: 'draft_only',
        transcriptRetentionReason: '',
        output: null,
        editableOutput: null,
        activeTab: 'documentation',
        linkedPatientId: id,
        newClientId: '',
        savedAt: new Date().toISOString(),
        scribeOrigin: true,
      };
      const key = draftKey(therapist?.id, id);
      writeLocalDraft(key, draft);
      await saveCloudDraft(key, draft).catch(() => undefined);
      const path = therapist?.credential_type === 'trainee' ? '/t/workspace' : '/workspace';
      navigate(id === null ? path : `${path}?patient=${id}`);
    } catch {
      setError(translate('Could not open this scribed note in Workspace.'));
    } finally {
      setSending(false);
    }
  };

  return (
    <Stack gap="md" maw={900} mx="auto" px="md" py="lg">
      <Stack gap={4}>
        <Title order={1} fz={24}>
          {translate('Scribe')}
        </Title>
        <Text c="dimmed" size="sm">
          {translate(
            'Run your telehealth session as usual — Zoom, Meet, Teams, or your agency tool — and let Nuvo listen in to draft the note.',
          )}
        </Text>
      </Stack>
      {error && (
        <Alert color="red" role="alert" withCloseButton onClose={() => setError('')}>
          {error}
        </Alert>
      )}

      {stage === 'setup' && (
        <Paper withBorder radius="md" p="md">
          <Stack gap="sm">
            <KeptRecording
              held={recording.held}
              onRetry={() => recording.held && void draftNote(recording.held)}
              onDiscard={recording.discard}
            />
            <Select
              label={translate('Client (optional)')}
              placeholder={translate('Not in Nuvo yet')}
              description={translate(
                'Use Scribe even when the client is not in Nuvo yet. You can create the client after the transcript is ready.',
              )}
              searchable
              clearable
              data={options}
              value={patientId === null ? null : String(patientId)}
              onChange={(value) => setPatientId(value ? Number(value) : null)}
              nothingFoundMessage={translate('No client matches')}
            />
            <SessionKindControl value={kind} onChange={setKind} />
            <Checkbox
              checked={consented}
              onChange={(e) => void confirm(e.currentTarget.checked)}
              label={translate('I confirm this client consented to having this session recorded for documentation.')}
            />
            <Group>
              <Button onClick={() => void start()} disabled={!consented}>
                {translate('Start scribing')}
              </Button>
              {!consented && (
                <Text size="sm" c="dimmed">
                  {translate('Confirm the client consented to recording first.')}
                </Text>
              )}
            </Group>
          </Stack>
        </Paper>
      )}

      {stage === 'recording' && (
        <Paper withBorder radius="md" p="md">
          <Stack gap="sm">
            <Group justify="space-between">
              <Group gap="xs">
                <Badge color="red" variant="dot">
                  {translate('Recording')}
                </Badge>
                <Text ff="monospace" data-testid="elapsed">
                  {formatElapsed(recorder.seconds)}
                </Text>
              </Group>
              <Button color="red" onClick={() => void recorder.stop()}>
                {translate('Stop & draft note')}
              </Button>
            </Group>
            <Progress value={recorder.level * 100} size="sm" aria-label={translate('Microphone level')} />
            <Text size="sm" c="dimmed">
              {translate(callAudioMessage(recorder.callAudio))}
            </Text>
          </Stack>
        </Paper>
      )}

      {stage === 'processing' && (
        <Paper withBorder radius="md" p="xl">
          <Stack align="center" gap="xs">
            <Loader />
            <Text fw={600}>{translate('Transcribing the session and drafting the note…')}</Text>
            <Text size="sm" c="dimmed">
              {translate('This can take up to a minute for a full session. The audio is not saved.')}
            </Text>
            <UploadStatus upload={recording.upload} />
          </Stack>
        </Paper>
      )}

      {stage === 'review' && answer && (
        <Stack gap="md">
          <Alert color="green">
            {translate('Session drafted — review and sign in Session Workspace.')}
            {turns && ` ${translate('Speakers were separated — confirm the labels in Workspace.')}`}
          </Alert>
          <Paper withBorder radius="md" p="md">
            <Stack gap="xs">
              {REVIEW_FIELDS.map(({ key, label }) => (
                <Stack gap={0} key={key}>
                  <Text size="sm" fw={600}>
                    {translate(label)}
                  </Text>
                  <Text size="sm" c={answer.workspaceFields?.[key] ? undefined : 'dimmed'}>
                    {answer.workspaceFields?.[key] || translate('Not captured')}
                  </Text>
                </Stack>
              ))}
              <Textarea
                label={translate('Transcript')}
                value={turns ? speakerTranscript(turns) : (answer.transcript ?? '')}
                readOnly
                autosize
                minRows={4}
                maxRows={14}
              />
            </Stack>
          </Paper>
          <Paper withBorder radius="md" p="md">
            <Stack gap="sm">
              <SegmentedControl
                value={target}
                onChange={(value) => setTarget(value as 'existing' | 'new')}
                data={[
                  { value: 'existing', label: translate('Existing client') },
                  { value: 'new', label: translate('New client') },
                ]}
                style={{ alignSelf: 'flex-start' }}
              />
              {target === 'existing' ? (
                <Select
                  label={translate('Client')}
                  searchable
                  data={options}
                  value={patientId === null ? null : String(patientId)}
                  onChange={(value) => setPatientId(value ? Number(value) : null)}
                />
              ) : (
                <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
                  <TextInput
                    label={translate('First name')}
                    value={newClient.first}
                    onChange={(e) => setNewClient({ ...newClient, first: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('Last name')}
                    value={newClient.last}
                    onChange={(e) => setNewClient({ ...newClient, last: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('Display name')}
                    value={newClient.display}
                    onChange={(e) => setNewClient({ ...newClient, display: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('Client ID')}
                    value={newClient.clientId}
                    onChange={(e) => setNewClient({ ...newClient, clientId: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('Phone')}
                    value={newClient.phone}
                    onChange={(e) => setNewClient({ ...newClient, phone: e.currentTarget.value })}
                  />
                  <TextInput
                    label={translate('Email')}
                    value={newClient.email}
                    onChange={(e) => setNewClient({ ...newClient, email: e.currentTarget.value })}
                  />
                  <Select
                    label={translate('Case type')}
                    data={CASE_TYPES.map((t) => ({ value: t.value, label: translate(t.label) }))}
                    value={newClient.caseType}
                    allowDeselect={false}
                    onChange={(value) => value && setNewClient({ ...newClient, caseType: value as CaseType })}
                  />
                </SimpleGrid>
              )}
              <Group justify="space-between">
                <Button
                  variant="default"
                  onClick={() => {
                    setAnswer(null);
                    setStage('setup');
                  }}
                >
                  {translate('Scribe another')}
                </Button>
                <Button onClick={() => void sendToWorkspace()} loading={sending}>
                  {translate('Send this scribe to Workspace')}
                </Button>
              </Group>
            </Stack>
          </Paper>
        </Stack>
      )}
    </Stack>
  );
}
