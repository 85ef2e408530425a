import { useState } from 'react';
import { Alert, Button, Checkbox, Group, Loader, Paper, Progress, Select, Stack, Text, Textarea, Title } from '@mantine/core';
import { useAuth } from '../../core/auth/AuthProvider';
import { phrase, translate } from '../../core/i18n';
import { holdRecording, saveProcessNote, type HeldRecording } from './api';
import { KeptRecording, SessionKindControl, UploadStatus, useClientOptions, useHeldRecording, type SessionKind } from './capture';
import { sessionDate } from './note.logic';
import { draftFromTranscript, savePhoneNote, type phoneNote } from './phone';
import { formatElapsed, useRecording, type Recording } from '../../core/lib/audio';
import { summaryOf } from './review.logic';

type Note = ReturnType<typeof phoneNote>;
type Stage = 'ready' | 'recording' | 'transcribing' | 'transcribed' | 'drafting' | 'drafted' | 'saving' | 'saved';

const DEBRIEF_SECONDS = 180;

const NOTE_FIELDS = [
  { key: 'subjective', label: phrase('Subjective') },
  { key: 'objective', label: phrase('Objective') },
  { key: 'assessment', label: phrase('Assessment') },
  { key: 'plan', label: phrase('Plan') },
] as const;

/**
 * Phone capture: record, transcribe, draft, keep. `debrief` is the spoken recap after a session,
 * limited to three minutes, whose draft offers a note and a process note to keep.
 */
function PhoneCapture({ debrief }: { debrief: boolean }) {
  const { therapist } = useAuth();
  const { options } = useClientOptions();
  const [stage, setStage] = useState<Stage>('ready');
  const [patientId, setPatientId] = useState<string | null>(null);
  const [kind, setKind] = useState<SessionKind>('ongoing');
  const [transcript, setTranscript] = useState('');
  const [note, setNote] = useState<Note | null>(null);
  const [keep, setKeep] = useState({ note: true, process: true });
  const [error, setError] = useState('');
  const [done, setDone] = useState('');
  const recording = useHeldRecording();
  const timeZone = (therapist as { preferred_timezone?: string | null } | null)?.preferred_timezone ?? null;

  const transcribe = async (held: HeldRecording) => {
    setError('');
    setStage('transcribing');
    try {
      const answer = await recording.transcribe(held, { mode: kind, patientId: patientId ? Number(patientId) : null });
      setTranscript(answer.transcript ?? '');
      setStage('transcribed');
    } catch (failure) {
      setStage('ready');
      setError(failure instanceof Error ? failure.message : translate('Something went wrong transcribing the session.'));
    }
  };
  const recorder = useRecording({
    maxSeconds: debrief ? DEBRIEF_SECONDS : undefined,
    onRecording: (finished: Recording) => transcribe(holdRecording(finished, debrief ? 'debrief' : 'session')),
    onFailure: (sentence) => {
      setStage('ready');
      setError(sentence);
    },
  });

  const start = async () => {
    setError('');
    setDone('');
    if (debrief && !patientId) return setError(translate('Pick the client you just saw first.'));
    if (await recorder.start()) setStage('recording');
  };

  const draft = async () => {
    if (!patientId)
      return setError(
        translate(
          debrief ? 'Pick the client you just saw first.' : 'Choose the client this session belongs to before generating the note.',
        ),
      );
    setError('');
    setStage('drafting');
    try {
      const caseType = options.find((o) => o.value === patientId)?.caseType ?? 'individual';
      setNote(await draftFromTranscript(debrief ? 'ongoing' : kind, transcript, caseType, Number(patientId)));
      setStage('drafted');
    } catch (failure) {
      setStage('transcribed');
      setError(
        `${failure instanceof Error ? failure.message : translate('Something went wrong')} ${translate('Your transcript is kept.')}`,
      );
    }
  };

  const save = async () => {
    if (!note || !patientId) return;
    setStage('saving');
    setError('');
    const id = Number(patientId);
    const failures: string[] = [];
    const date = sessionDate(new Date(), timeZone);
    if (!debrief || keep.note)
      await savePhoneNote(id, debrief ? 'soap' : kind, note, date).catch((failure: Error) =>
        failures.push(`${translate('Note')}: ${failure.message}`),
      );
    if (debrief && keep.process)
      await saveProcessNote(id, { body: transcript, source: 'mobile_debrief', summary: summaryOf(transcript) }).catch((failure: Error) =>
        failures.push(`${translate('Process note')}: ${failure.message}`),
      );
    if (failures.length) {
      setStage('drafted');
      return setError(failures.join('\n'));
    }
    setStage('saved');
    setDone(translate('Saved to the chart.'));
    setTranscript('');
    setNote(null);
  };

  return (
    <Stack gap="sm" p="md">
      <Title order={1} fz={20}>
        {translate(debrief ? 'Post-session debrief' : 'Record a session')}
      </Title>
      <Text size="sm" c="dimmed">
        {translate(
          debrief
            ? 'Talk through the session you just finished for up to 3 minutes. Nuvo drafts a note and a process note for you to keep.'
            : 'Record your recap, then let Nuvo draft the note. The audio is not saved.',
        )}
      </Text>
      {error && (
        <Alert color="red" role="alert" style={{ whiteSpace: 'pre-line' }}>
          {error}
        </Alert>
      )}
      {done && <Alert color="green">{done}</Alert>}
      {stage === 'ready' && (
        <KeptRecording
          held={recording.held}
          onRetry={() => recording.held && void transcribe(recording.held)}
          onDiscard={recording.discard}
        />
      )}
      <Select
        label={translate('Client')}
        data={options}
        searchable
        value={patientId}
        onChange={setPatientId}
        placeholder={translate('Choose a client')}
      />
      {!debrief && <SessionKindControl fullWidth value={kind} onChange={setKind} />}
      <Paper withBorder radius="md" p="md">
        <Stack gap="sm" align="center">
          {stage === 'recording' ? (
            <>
              <Text ff="monospace" fz={28} data-testid="elapsed">
                {formatElapsed(recorder.seconds)}
                {debrief && ` / ${formatElapsed(DEBRIEF_SECONDS)}`}
              </Text>
              <Progress w="100%" value={recorder.level * 100} aria-label={translate('Microphone level')} />
              <Button color="red" size="lg" fullWidth onClick={() => void recorder.stop()}>
                {translate('Stop')}
              </Button>
            </>
          ) : stage === 'transcribing' || stage === 'drafting' || stage === 'saving' ? (
            <>
              <Loader />
              <Text size="sm">
                {translate(stage === 'transcribing' ? 'Transcribing…' : stage === 'drafting' ? 'Drafting the note…' : 'Saving…')}
              </Text>
              <UploadStatus upload={recording.upload} />
            </>
          ) : (
            <Button size="lg" fullWidth onClick={() => void start()} disabled={stage === 'drafted'}>
              {translate(transcript ? 'Record again' : 'Start recording')}
            </Button>
          )}
        </Stack>
      </Paper>
      {transcript && stage !== 'recording' && (
        <Stack gap="xs">
          <Textarea
            label={translate('Transcript')}
            autosize
            minRows={3}
            value={transcript}
            onChange={(e) => setTranscript(e.currentTarget.value)}
          />
          {!note && (
            <Button onClick={() => void draft()} loading={stage === 'drafting'}>
              {translate('Generate note')}
            </Button>
          )}
        </Stack>
      )}
      {note && (
        <Stack gap="xs">
          {NOTE_FIELDS.map(({ key, label }) => (
            <Textarea
              key={key}
              label={translate(label)}
              autosize
              minRows={2}
              value={note[key]}
              onChange={(e) => setNote({ ...note, [key]: e.currentTarget.value })}
            />
          ))}
          {debrief && (
            <Stack gap={4}>
              <Checkbox
                label={translate('Keep the SOAP note')}
                checked={keep.note}
                onChange={(e) => setKeep({ ...keep, note: e.currentTarget.checked })}
              />
              <Checkbox
                label={translate('Keep the debrief as a process note')}
                checked={keep.process}
                onChange={(e) => setKeep({ ...keep, process: e.currentTarget.checked })}
              />
              <Text size="xs" c="dimmed">
                {translate('Portal homework and follow-up tasks from a debrief are not available yet.')}
              </Text>
            </Stack>
          )}
          <Group grow>
            <Button variant="default" onClick={() => setNote(null)}>
              {translate('Discard draft')}
            </Button>
            <Button onClick={() => void save()} loading={stage === 'saving'} disabled={debrief && !keep.note && !keep.process}>
              {translate('Save')}
            </Button>
          </Group>
        </Stack>
      )}
    </Stack>
  );
}

export const QuickRecord = () => <PhoneCapture debrief={false} />;
export const Debrief = () => <PhoneCapture debrief />;
