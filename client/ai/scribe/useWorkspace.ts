import { useCallback, useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import {
  checkSource,
  fetchClients,
  fetchConsent,
  fetchProcessNotes,
  fetchTemplates,
  generateDraft,
  holdRecording,
  scribeKeys,
  type AudioImport,
  type HeldRecording,
} from './api';
import { useHeldRecording } from './capture';
import { writeLocalDraft } from './draft.logic';
import { generateBody, generateProblem, ONGOING_FIELDS } from './form';
import { wantsDiarization } from './intake.logic';
import {
  applyImport as withImported,
  importValues,
  relabelTranscript,
  relabelSpeaker,
  separatedTurns,
  separationMissed,
  sortImport,
  speakerTranscript,
} from './import.logic';
import { chartKeys, fetchUnitMembers } from '../../clinical/chart';
import { type Sections } from './note.logic';
import { useRecording, useSpeechInput, type Recording } from '../../core/lib/audio';
import { sourceFor, verdictOf } from './review.logic';
import { useWorkspaceDraft } from './useWorkspaceDraft';
import { useWorkspaceSave } from './useWorkspaceSave';

/** The drafting desk's work on its draft: generating, capturing the session, checking the source, saving. */
export function useWorkspace() {
  const d = useWorkspaceDraft();
  const {
    key,
    form,
    setForm,
    sessionType,
    captureMode,
    transcript,
    setTranscript,
    editable,
    setOutput,
    setEditable,
    activeTab,
    setActiveTab,
    linkedPatientId,
    setStreamed,
    setNotice,
    setVerdict,
    speakers,
    setSpeakers,
    speakerPicks,
    setSpeakerPicks,
    draft,
  } = d;
  const [generating, setGenerating] = useState(false);
  const [heartbeat, setHeartbeat] = useState(false);
  const [checking, setChecking] = useState(false);
  const [copied, setCopied] = useState(false);
  const [templateOpen, setTemplateOpen] = useState(false);
  const heldRecording = useHeldRecording();

  const clients = useQuery({ queryKey: scribeKeys.clients(), queryFn: ({ signal }) => fetchClients(signal) });
  const templates = useQuery({ queryKey: scribeKeys.templates(), queryFn: fetchTemplates });
  const processNotes = useQuery({
    queryKey: scribeKeys.processNotes(linkedPatientId ?? 0),
    queryFn: () => fetchProcessNotes(linkedPatientId!),
    enabled: linkedPatientId !== null && sessionType === 'process',
  });
  const consent = useQuery({
    queryKey: scribeKeys.consent(linkedPatientId ?? 0),
    queryFn: () => fetchConsent(linkedPatientId!),
    enabled: linkedPatientId !== null,
  });
  const template = templates.data?.find((t) => String(t.id) === form.customTemplateId) ?? null;
  // A couple's or family's linked charts: who each separated voice can be named as.
  const relational = linkedPatientId !== null && (form.caseType === 'couple' || form.caseType === 'family');
  const unitMembers = useQuery({
    queryKey: chartKeys.members(linkedPatientId ?? 0),
    queryFn: ({ signal }) => fetchUnitMembers(linkedPatientId!, signal),
    enabled: relational && speakers !== null,
    staleTime: 60_000,
  });
  const members = relational ? (unitMembers.data ?? []) : [];

  // --- generation ------------------------------------------------------------------------------

  const generate = useCallback(async () => {
    if (generating) return;
    const problem = generateProblem(sessionType, form);
    if (problem) return setNotice({ tone: 'red', text: translate(problem) });
    setNotice(null);
    setVerdict(null);
    setGenerating(true);
    setHeartbeat(false);
    setStreamed('');
    // The input is on this device before anything leaves it.
    writeLocalDraft(key, draft({ streamed: '' }));
    try {
      const result = await generateDraft(generateBody(sessionType, form, linkedPatientId), {
        onHeartbeat: () => setHeartbeat(true),
        onText: (text) => setStreamed(text),
      });
      setOutput(result.sections);
      setEditable(result.sections);
      setActiveTab('documentation');
      setStreamed('');
      writeLocalDraft(
        key,
        draft({
          output: result.sections as Record<string, string>,
          editableOutput: result.sections as Record<string, string>,
          streamed: '',
        }),
      );
    } catch (error) {
      setNotice({
        tone: 'red',
        text: `${error instanceof Error && error.message ? error.message : translate('Something went wrong')} ${translate('Your notes are kept.')}`,
      });
    } finally {
      setGenerating(false);
    }
  }, [
    generating,
    sessionType,
    form,
    key,
    draft,
    linkedPatientId,
    setNotice,
    setVerdict,
    setStreamed,
    setOutput,
    setEditable,
    setActiveTab,
  ]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        void generate();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [generate]);

  // --- capture ---------------------------------------------------------------------------------

  const speech = useSpeechInput((words) => setForm((f) => ({ ...f, sessionNotes: f.sessionNotes ? `${f.sessionNotes} ${words}` : words })));

  const applyImport = (answer: AudioImport) => {
    const words = answer.transcript ?? '';
    const turns = separatedTurns(answer.diarization);
    const separated = turns !== null;
    setSpeakers(turns);
    setSpeakerPicks({});
    setTranscript(turns ? speakerTranscript(turns) : words);
    const fields = answer.workspaceFields ?? {};
    setForm((f) => {
      const next = { ...f };
      for (const { key: field } of ONGOING_FIELDS)
        if (typeof fields[field] === 'string' && fields[field]) (next[field] as string) = fields[field];
      const structured = ONGOING_FIELDS.some(({ key: field }) => fields[field]);
      next.sessionNotes = fields.sessionNotes || (structured ? f.sessionNotes : words) || f.sessionNotes;
      if (sessionType === 'intake' && !f.presentingProblem) next.presentingProblem = words;
      // A recorded intake is read like an intake document, filling only what is still empty.
      if (sessionType === 'intake' && answer.fields) {
        const plan = importValues(answer);
        return withImported(next, plan.values, sortImport(next, plan.values).fill);
      }
      return next;
    });
    if (separated || separationMissed(answer.diarization, turns))
      setNotice({
        tone: separated ? 'green' : 'yellow',
        text: translate(
          separated
            ? 'Audio transcribed with speaker separation. Confirm the speaker labels, then review each generated section.'
            : 'Audio transcribed, but speaker separation was unavailable. Review the transcript-based session notes before generating.',
        ),
      });
    else setNotice({ tone: 'green', text: translate('Audio transcribed. Review the session notes before generating.') });
  };

  const transcribe = async (held: HeldRecording) => {
    setNotice(null);
    try {
      applyImport(
        await heldRecording.transcribe(held, {
          mode: sessionType === 'intake' ? 'intake' : 'ongoing',
          caseType: form.caseType,
          members: JSON.stringify(form.members),
          diarize: wantsDiarization(form.caseType) ? 'true' : 'false',
          patientId: linkedPatientId,
          therapeuticModality: form.therapeuticModality,
        }),
      );
    } catch (error) {
      setNotice({
        tone: 'red',
        text: error instanceof Error && error.message ? error.message : translate('Something went wrong transcribing the session.'),
      });
    }
  };

  const recorder = useRecording({
    withCall: true,
    onRecording: (recording: Recording) => transcribe(holdRecording(recording, `${sessionType}-recording-${Date.now()}`)),
    onFailure: (sentence) => setNotice({ tone: 'red', text: sentence }),
  });

  const startLive = async () => {
    if (linkedPatientId !== null && !consent.data)
      return setNotice({ tone: 'red', text: translate('Confirm the client consented to recording before starting live capture.') });
    await recorder.start();
  };

  // Leaving a label field unchanged, or blank, renames nothing: a blur alone must not touch the transcript.
  const relabel = (from: string, typed: string) => {
    const to = typed.trim();
    const next = speakers && to !== from ? relabelSpeaker(speakers, speakerPicks, from, to) : null;
    if (!next) return;
    setSpeakers(next.turns);
    setSpeakerPicks(next.picks);
    // Only the label at the start of its lines changes, so corrections typed into the transcript stay.
    setTranscript((text) => relabelTranscript(text, from, to));
  };

  // --- source check, copy ----------------------------------------------------------------------

  const reviewSource = async () => {
    const structured = ONGOING_FIELDS.map(({ key: field }) => form[field] as string);
    const source = sourceFor(captureMode, transcript, { processNote: form.processNote, sessionNotes: form.sessionNotes, structured });
    if (!source.text.trim())
      return setNotice({
        tone: 'red',
        text: translate('Add session notes, a process note, or a transcript before checking source support.'),
      });
    setChecking(true);
    try {
      const answer = await checkSource({
        patientId: linkedPatientId,
        noteText: editable?.documentation ?? '',
        noteFormat: form.noteFormat,
        diagnoses: editable?.diagnosis ?? '',
        modality: form.therapeuticModality,
        sourceText: source.text,
        sourceType: source.type,
      });
      setVerdict(verdictOf(answer));
    } catch (error) {
      setNotice({ tone: 'red', text: error instanceof Error ? error.message : translate('Could not check the draft against its source.') });
    } finally {
      setChecking(false);
    }
  };

  const copy = async () => {
    if (await copyText(editable?.[activeTab as keyof Sections] ?? '')) {
      setCopied(true);
      window.setTimeout(() => setCopied(false), 2000);
    }
  };

  const save = useWorkspaceSave(d, { members, template });

  return {
    ...d,
    ...save,
    generating,
    heartbeat,
    checking,
    copied,
    templateOpen,
    setTemplateOpen,
    heldRecording,
    clients,
    templates,
    processNotes,
    template,
    members,
    generate,
    speech,
    transcribe,
    recorder,
    startLive,
    relabel,
    reviewSource,
    copy,
  };
}

export type WorkspaceState = ReturnType<typeof useWorkspace>;
