import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  Alert,
  Badge,
  Button,
  Checkbox,
  Chip,
  FileButton,
  Grid,
  Group,
  Loader,
  Modal,
  Paper,
  Progress,
  Radio,
  SegmentedControl,
  Select,
  Stack,
  Tabs,
  Text,
  TextInput,
  Textarea,
  Title,
} from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useLocation, useNavigate, useSearchParams } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { useSlot } from '../../core/features/registry';
import { phrase, translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { formatInstant } from '../../core/lib/dates';
import { displayName } from '../../core/lib/displayName';
import {
  checkSource,
  createClient,
  deleteCloudDraft,
  fetchClients,
  fetchCloudDraft,
  fetchConsent,
  fetchProcessNotes,
  fetchTemplates,
  generateDraft,
  holdRecording,
  learnTemplate,
  removeTemplate,
  saveCloudDraft,
  saveProcessNote,
  saveSessionNote,
  saveTranscript,
  scribeKeys,
  updateClient,
  type AudioImport,
  type HeldRecording,
  type Template,
} from './api';
import { KeptRecording, useHeldRecording } from './capture';
import { mergeTelehealthNotes } from './telehealth.logic';
import { TelehealthNotesOffer } from './TelehealthNotesOffer';
import { chooseDraft, draftKey, hasContent, readLocalDraft, removeLocalDraft, writeLocalDraft, type WorkspaceDraft } from './draft.logic';
import {
  COPING_SKILLS,
  EMPTY_FORM,
  generateBody,
  generateProblem,
  newClientBody,
  ONGOING_FIELDS,
  ORIENTATIONS,
  PROBLEM_TYPES,
  REASONS_FOR_THERAPY,
  RISK_FLAGS,
  sessionNoteBody,
  SYMPTOMS,
  TABS,
  type SessionType,
  type WorkspaceForm,
} from './form';
import {
  ADDON_LABELS,
  chooseLevel,
  INTAKE_ADDONS,
  membersFor,
  toggleAddon,
  wantsDiarization,
  type CaseType,
  type IntakeLevel,
} from './intake.logic';
import { ExtractedText, IntakeImportButton, type ImportedDocument } from './IntakeImport';
import {
  AGE_RANGES,
  applyImport as withImported,
  CHOICE_LABELS,
  importValues,
  GENDERS,
  LIVING_SITUATIONS,
  MSE_CHOICES,
  MSE_DOMAINS,
  MSE_LABELS,
  readPicks,
  readTurns,
  REFERRAL_SOURCES,
  relabelTranscript,
  relabelSpeaker,
  separatedTurns,
  separationMissed,
  sortImport,
  speakerLabels,
  speakerMapOf,
  speakerTranscript,
  type SpeakerPicks,
  type SpeakerTurn,
} from './import.logic';
import { chartKeys, fetchUnitMembers } from '../../clinical/chart';
import { memberName, SPEAKERS } from '../../clinical/sessions';
import { formatLabel, NOTE_FORMATS, sessionDate, type NoteFormat, type Sections } from './note.logic';
import { callAudioMessage, formatElapsed, useRecording, type Recording } from '../../core/lib/audio';
import {
  RETENTION_CHOICES,
  retentionProblem,
  retentionStep,
  sourceFor,
  summaryOf,
  verdictOf,
  type CaptureMode,
  type Retention,
  type SourceVerdict,
} from './review.logic';
import { useSpeechInput } from '../../core/lib/audio';

const AUTOSAVE_MS = 5000;

/** The draft's fields that hold free text. */
type TextFields = { [K in keyof WorkspaceForm as string extends WorkspaceForm[K] ? K : never]: string };

type Notice = { tone: 'red' | 'green' | 'blue' | 'yellow'; text: string } | null;

interface DraftStatus {
  kind: 'saved' | 'offline';
  at: string;
}

const SESSION_TYPES: { value: SessionType; label: string }[] = [
  { value: 'ongoing', label: phrase('Ongoing Session') },
  { value: 'intake', label: phrase('Intake / First Session') },
  { value: 'process', label: phrase('Process Notes') },
];

const CAPTURE_MODES: { value: CaptureMode; label: string }[] = [
  { value: 'type', label: phrase('Type notes') },
  { value: 'dictate', label: phrase('Dictate recap') },
  { value: 'live', label: phrase('Live session') },
  { value: 'upload', label: phrase('Upload audio') },
];

const CASE_TYPES: { value: CaseType; label: string }[] = [
  { value: 'individual', label: phrase('Individual') },
  { value: 'couple', label: phrase('Couple') },
  { value: 'family', label: phrase('Family') },
  { value: 'group', label: phrase('Group') },
];

const LEVELS: { value: IntakeLevel; label: string }[] = [
  { value: 'quick', label: phrase('Quick') },
  { value: 'standard', label: phrase('Standard') },
  { value: 'comprehensive', label: phrase('Comprehensive') },
  { value: 'custom', label: phrase('Custom') },
];

const numberOrNull = (value: unknown) => (typeof value === 'number' && Number.isSafeInteger(value) ? value : null);

/**
 * The drafting desk. The draft (input and output) is written to this device every five seconds
 * and before each generation, and to the service when it can be reached, so neither a reload, a
 * crash nor a failed call loses what the clinician wrote; only saving or discarding clears it.
 */
export default function Workspace() {
  const { therapist } = useAuth();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [params, setParams] = useSearchParams();
  const trainee = therapist?.credential_type === 'trainee';
  const timeZone = (therapist as { preferred_timezone?: string | null } | null)?.preferred_timezone ?? null;

  const [form, setForm] = useState<WorkspaceForm>(EMPTY_FORM);
  const [sessionType, setSessionType] = useState<SessionType>('ongoing');
  const [captureMode, setCaptureMode] = useState<CaptureMode>('type');
  const [retention, setRetention] = useState<Retention>('draft_only');
  const [retentionReason, setRetentionReason] = useState('');
  const [transcript, setTranscript] = useState('');
  const [output, setOutput] = useState<Sections | null>(null);
  const [editable, setEditable] = useState<Sections | null>(null);
  const [activeTab, setActiveTab] = useState<string>('documentation');
  const [linkedPatientId, setLinkedPatientId] = useState<number | null>(() => numberOrNull(Number(params.get('patient')) || null));
  const [newClientId, setNewClientId] = useState('');
  const [streamed, setStreamed] = useState('');
  const [generating, setGenerating] = useState(false);
  const [heartbeat, setHeartbeat] = useState(false);
  const [notice, setNotice] = useState<Notice>(null);
  const [restored, setRestored] = useState<{ at: string; offline: boolean } | null>(null);
  const [status, setStatus] = useState<DraftStatus | null>(null);
  const [verdict, setVerdict] = useState<SourceVerdict | null>(null);
  const [checking, setChecking] = useState(false);
  const [saving, setSaving] = useState(false);
  const [copied, setCopied] = useState(false);
  const heldRecording = useHeldRecording();
  const upload = heldRecording.upload;
  const [speakers, setSpeakers] = useState<SpeakerTurn[] | null>(null);
  const [speakerPicks, setSpeakerPicks] = useState<SpeakerPicks>({});
  const [templateOpen, setTemplateOpen] = useState(false);
  const [importedDoc, setImportedDoc] = useState<ImportedDocument | null>(null);

  const key = draftKey(therapist?.id, linkedPatientId);
  const saveRunning = useRef(false);
  const savingNote = useRef(false);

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

  const draft = useCallback(
    (extra: Partial<WorkspaceDraft> = {}): WorkspaceDraft => ({
      form: { ...form, transcript, ...(speakers ? { speakers, speakerPicks } : {}) } as unknown as Record<string, unknown>,
      sessionType,
      captureMode,
      transcriptRetention: retention,
      transcriptRetentionReason: retentionReason,
      output: output as Record<string, string> | null,
      editableOutput: editable as Record<string, string> | null,
      activeTab,
      linkedPatientId,
      newClientId,
      savedAt: new Date().toISOString(),
      streamed,
      ...extra,
    }),
    [
      form,
      transcript,
      speakers,
      speakerPicks,
      sessionType,
      captureMode,
      retention,
      retentionReason,
      output,
      editable,
      activeTab,
      linkedPatientId,
      newClientId,
      streamed,
    ],
  );

  const apply = useCallback((saved: WorkspaceDraft) => {
    const {
      transcript: savedTranscript,
      speakers: savedSpeakers,
      speakerPicks: savedPicks,
      ...rest
    } = saved.form as Partial<WorkspaceForm> & { transcript?: string; speakers?: unknown; speakerPicks?: unknown };
    const mse = rest.mseStructured;
    setForm({ ...EMPTY_FORM, ...rest, mseStructured: mse && typeof mse === 'object' && !Array.isArray(mse) ? mse : {} });
    setTranscript(typeof savedTranscript === 'string' ? savedTranscript : '');
    setSpeakers(readTurns(savedSpeakers));
    setSpeakerPicks(readPicks(savedPicks));
    setSessionType((saved.sessionType as SessionType) || 'ongoing');
    setCaptureMode((saved.captureMode as CaptureMode) || 'type');
    setRetention((saved.transcriptRetention as Retention) || 'draft_only');
    setRetentionReason(saved.transcriptRetentionReason ?? '');
    setOutput(saved.output);
    setEditable(saved.editableOutput ?? saved.output);
    setActiveTab(saved.activeTab || 'documentation');
    setNewClientId(saved.newClientId ?? '');
    setStreamed(saved.output ? '' : (saved.streamed ?? ''));
  }, []);

  const reset = useCallback((type: SessionType) => {
    setForm(EMPTY_FORM);
    setTranscript('');
    setSessionType(type);
    setCaptureMode('type');
    setRetention('draft_only');
    setRetentionReason('');
    setOutput(null);
    setEditable(null);
    setActiveTab('documentation');
    setNewClientId('');
    setStreamed('');
    setVerdict(null);
    setSpeakers(null);
    setSpeakerPicks({});
    setStatus(null);
    setImportedDoc(null);
  }, []);

  // Opening, or a new key (another client linked): the newer of the local and cloud copies.
  const latestKey = useRef(key);
  latestKey.current = key;
  useEffect(() => {
    if (!therapist) return;
    let live = true;
    if (params.get('new') === '1') {
      removeLocalDraft(key);
      void deleteCloudDraft(key);
      reset('ongoing');
      setNotice({ tone: 'blue', text: translate('New workspace draft started.') });
      const next = new URLSearchParams(params);
      next.delete('new');
      setParams(next, { replace: true });
      return;
    }
    const local = readLocalDraft(key);
    void fetchCloudDraft(key).then((cloud) => {
      if (!live || latestKey.current !== key) return;
      const chosen = chooseDraft(local, cloud);
      if (!chosen) return;
      apply(chosen.draft);
      setRestored({ at: chosen.draft.savedAt, offline: chosen.offline });
      if (chosen.push) void saveCloudDraft(key, chosen.draft).catch(() => undefined);
    });
    return () => {
      live = false;
    };
    // Only the key decides when a copy is read; later edits are the clinician's own.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, therapist?.id]);

  const persist = useCallback(
    async (extra: Partial<WorkspaceDraft> = {}) => {
      if (saveRunning.current || savingNote.current) return;
      const current = draft(extra);
      if (
        !hasContent(current.form, current.output, { ...EMPTY_FORM, transcript: '' } as unknown as Record<string, unknown>) &&
        !current.streamed
      )
        return;
      saveRunning.current = true;
      writeLocalDraft(key, current);
      try {
        await saveCloudDraft(key, current);
        setStatus({ kind: 'saved', at: current.savedAt });
      } catch {
        setStatus({ kind: 'offline', at: current.savedAt });
      } finally {
        saveRunning.current = false;
      }
    },
    [draft, key],
  );
  const persistRef = useRef(persist);
  persistRef.current = persist;

  useEffect(() => {
    const tick = window.setInterval(() => void persistRef.current(), AUTOSAVE_MS);
    const online = () => {
      const local = readLocalDraft(latestKey.current);
      if (local) void saveCloudDraft(latestKey.current, local).catch(() => undefined);
    };
    window.addEventListener('online', online);
    return () => {
      window.clearInterval(tick);
      window.removeEventListener('online', online);
    };
  }, []);

  const set = <K extends keyof WorkspaceForm>(field: K, value: WorkspaceForm[K]) => setForm((f) => ({ ...f, [field]: value }));
  // The form's free-text boxes all read and write one field of the draft the same way.
  const formText = (field: keyof TextFields, label: string, minRows: number, placeholder?: string) => (
    <Textarea
      label={translate(label)}
      placeholder={placeholder && translate(placeholder)}
      autosize
      minRows={minRows}
      value={form[field]}
      onChange={(e) => set(field, e.currentTarget.value)}
    />
  );

  // The intake's checklists store the English words; only the labels are translated.
  const checklist = (
    field: 'reasonForTherapy' | 'symptomChecklist' | 'problemTypes' | 'copingSkills' | 'riskFlags',
    label: string,
    values: readonly string[],
  ) => (
    <Checkbox.Group label={translate(label)} value={form[field]} onChange={(value) => set(field, value)}>
      <Group gap="sm" mt={4}>
        {values.map((value) => (
          <Checkbox key={value} value={value} label={translate(value)} size="xs" />
        ))}
      </Group>
    </Checkbox.Group>
  );

  // The intake's fixed-choice fields: the stored value is the English word, the label translated.
  const choiceSelect = (
    field: 'newClientGender' | 'ageRange' | 'referralSource' | 'livingSituation',
    label: string,
    values: readonly string[],
  ) => (
    <Select
      size="sm"
      label={translate(label)}
      placeholder={translate('Not recorded')}
      clearable
      data={values.map((value) => ({ value, label: translate(CHOICE_LABELS[value] ?? value) }))}
      value={form[field] || null}
      onChange={(value) => set(field, value ?? '')}
    />
  );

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
  }, [generating, sessionType, form, key, draft, linkedPatientId]);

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

  // --- saving ----------------------------------------------------------------------------------

  const saveProcess = async () => {
    if (linkedPatientId === null)
      return setNotice({ tone: 'red', text: translate('Select an existing client before saving a process note.') });
    if (!form.processNote.trim()) return setNotice({ tone: 'red', text: translate('Write your process note first.') });
    try {
      await saveProcessNote(linkedPatientId, {
        body: form.processNote,
        source: 'workspace_process_note',
        summary: summaryOf(form.processNote),
      });
      await queryClient.invalidateQueries({ queryKey: scribeKeys.processNotes(linkedPatientId) });
      setNotice({ tone: 'green', text: translate('Process note saved.') });
    } catch (error) {
      setNotice({ tone: 'red', text: error instanceof Error ? error.message : translate('Could not save the process note.') });
    }
  };

  const saveToChart = async () => {
    if (!editable) return;
    const blocked = retentionProblem(retention, transcript, retentionReason);
    if (blocked) return setNotice({ tone: 'red', text: translate(blocked) });
    setSaving(true);
    savingNote.current = true;
    setNotice(null);
    try {
      let patientId = linkedPatientId;
      let created = false;
      if (patientId === null) {
        const chart = await createClient(newClientBody(form, editable, newClientId));
        patientId = chart.id;
        created = true;
      } else {
        const profile = Object.fromEntries(
          Object.entries(newClientBody(form, editable, '')).filter(
            ([field, value]) =>
              !['client_id', 'notes', 'diagnoses', 'presenting_concerns', 'members', 'case_type', 'client_type'].includes(field) && value,
          ),
        );
        if (Object.keys(profile).length) await updateClient(patientId, profile).catch(() => undefined);
      }
      const note = await saveSessionNote(patientId, {
        ...sessionNoteBody({
          sessionType,
          form,
          sections: editable,
          generated: output ?? {},
          date: sessionDate(new Date(), timeZone),
          template,
        }),
        ...speakerMapOf(speakers, speakerPicks, members),
      });
      const failures: string[] = [];
      if (sessionType === 'process') {
        await saveProcessNote(patientId, {
          body: form.processNote,
          source: 'workspace_process_note',
          summary: summaryOf(form.processNote),
          session_id: note.id,
          converted_session_id: note.id,
        }).catch(() => failures.push(translate('Session note saved, but the process note could not be linked.')));
      }
      const step = retentionStep(retention, transcript, captureMode, retentionReason, note.id);
      if (step.kind === 'process_note')
        await saveProcessNote(patientId, step.body).catch(() =>
          failures.push(translate('Session note saved, but the private transcript could not be retained.')),
        );
      if (step.kind === 'transcript')
        await saveTranscript(patientId, step.body).catch(() =>
          failures.push(translate('Session note saved, but the transcript retention choice could not be applied.')),
        );
      removeLocalDraft(key);
      void deleteCloudDraft(key);
      reset(sessionType);
      const done = translate(
        created
          ? 'New client created from this intake and the generated session content was linked automatically.'
          : 'Session note, analysis, and planning were linked to the selected client.',
      );
      if (failures.length) {
        setNotice({ tone: 'yellow', text: failures.join(' ') });
        return;
      }
      setNotice({ tone: 'green', text: done });
      void queryClient.invalidateQueries({ queryKey: ['sessions'] });
      navigate(`/patients/${patientId}`, { state: { notice: done } });
    } catch (error) {
      setNotice({
        tone: 'red',
        text: `${error instanceof Error && error.message ? error.message : translate('Failed to save the linked session note')} ${translate('Your draft is kept.')}`,
      });
    } finally {
      savingNote.current = false;
      setSaving(false);
    }
  };

  // --- view ------------------------------------------------------------------------------------

  const clientOptions = useMemo(
    () =>
      (clients.data ?? []).map((c) => ({
        value: String(c.id),
        label: displayName(c) || c.client_id || translate('Client {id}', { id: c.id }),
      })),
    [clients.data],
  );
  const tabs = TABS[sessionType === 'intake' ? 'intake' : 'ongoing'];
  const formatOptions = [
    ...NOTE_FORMATS.map((f) => ({ value: f, label: formatLabel(f) })),
    ...(templates.data ?? []).map((t) => ({ value: `template:${t.id}`, label: translate('Custom: {name}', { name: t.name }) })),
  ];
  // The phone's one-file import lives with the chart import; on a desktop the full import page is the way in.
  const QuickImport = useSlot('workspace.quick-import');
  const onPhone = useLocation().pathname.startsWith('/m/');
  const saveLabel = linkedPatientId
    ? translate(trainee ? 'Save to Nuvo chart' : 'Save to client')
    : translate(trainee ? 'Save & create Nuvo chart' : 'Save & create client');

  return (
    <Stack gap="md" px="md" py="lg" maw={1400} mx="auto">
      <Group justify="space-between" align="flex-start">
        <Stack gap={4}>
          <Title order={1} fz={24}>
            {translate('Session Workspace')}
          </Title>
          <Text c="dimmed" size="sm">
            {translate('Turn session material into a note draft, check it against its source, and save it to the chart.')}
          </Text>
        </Stack>
        <Group gap="sm">
          {onPhone && QuickImport && (
            <Suspense fallback={null}>
              <QuickImport />
            </Suspense>
          )}
          {status && (
            <Badge variant="light" color={status.kind === 'saved' ? 'teal' : 'yellow'} data-testid="draft-status">
              {translate(status.kind === 'saved' ? 'Saved {time}' : 'Saved offline {time}', {
                time: formatInstant(status.at, { timeStyle: 'short' }),
              })}
            </Badge>
          )}
          <Button
            variant="default"
            onClick={() => {
              removeLocalDraft(key);
              void deleteCloudDraft(key);
              reset(sessionType);
              setRestored(null);
              setNotice({ tone: 'blue', text: translate('New workspace draft started.') });
            }}
          >
            {translate('+ New Session')}
          </Button>
        </Group>
      </Group>

      {restored && (
        <Alert color="blue" withCloseButton onClose={() => setRestored(null)} data-testid="draft-restored">
          {translate('Draft restored from your last session.')}{' '}
          {translate(restored.offline ? 'saved offline {time}' : 'saved {time}', { time: formatInstant(restored.at) })}
        </Alert>
      )}
      {notice && (
        <Alert color={notice.tone} role={notice.tone === 'red' ? 'alert' : 'status'} withCloseButton onClose={() => setNotice(null)}>
          {notice.text}
        </Alert>
      )}

      <SegmentedControl
        value={sessionType}
        onChange={(value) => setSessionType(value as SessionType)}
        data={SESSION_TYPES.map((t) => ({ value: t.value, label: translate(t.label) }))}
        aria-label={translate('Session type')}
        style={{ alignSelf: 'flex-start' }}
      />
      <Grid gap="md">
        <Grid.Col span={{ base: 12, lg: 5 }}>
          <Paper withBorder radius="md" p="md">
            <Stack gap="sm">
              <Select
                label={translate('Client')}
                placeholder={translate('New client (created on save)')}
                searchable
                clearable
                data={clientOptions}
                value={linkedPatientId === null ? null : String(linkedPatientId)}
                onChange={(value) => setLinkedPatientId(value ? Number(value) : null)}
                nothingFoundMessage={translate('No client matches')}
              />
              {linkedPatientId === null && (
                <Group grow>
                  <TextInput
                    label={translate('First name')}
                    value={form.newClientFirstName}
                    onChange={(e) => set('newClientFirstName', e.currentTarget.value)}
                  />
                  <TextInput
                    label={translate('Last name')}
                    value={form.newClientLastName}
                    onChange={(e) => set('newClientLastName', e.currentTarget.value)}
                  />
                  <TextInput label={translate('Client ID')} value={newClientId} onChange={(e) => setNewClientId(e.currentTarget.value)} />
                </Group>
              )}
              <Group grow>
                <Select
                  label={translate('Case type')}
                  data={CASE_TYPES.map((t) => ({ value: t.value, label: translate(t.label) }))}
                  value={form.caseType}
                  allowDeselect={false}
                  onChange={(value) =>
                    value && setForm((f) => ({ ...f, caseType: value as CaseType, members: membersFor(value as CaseType, f.members) }))
                  }
                />
                <Select
                  label={translate('Note format')}
                  data={formatOptions}
                  allowDeselect={false}
                  value={form.customTemplateId ? `template:${form.customTemplateId}` : form.noteFormat}
                  onChange={(value) => {
                    if (!value) return;
                    if (value.startsWith('template:')) {
                      const chosen = templates.data?.find((t) => `template:${t.id}` === value);
                      if (chosen)
                        setForm((f) => ({ ...f, customTemplateId: String(chosen.id), noteFormat: chosen.base_format as NoteFormat }));
                    } else setForm((f) => ({ ...f, noteFormat: value as NoteFormat, customTemplateId: '' }));
                  }}
                />
              </Group>
              {form.members.length > 0 && (
                <Group grow>
                  {form.members.map((member, i) => (
                    <TextInput
                      key={i}
                      label={translate('Speaker {n}', { n: i + 1 })}
                      value={member}
                      onChange={(e) => {
                        const value = e.currentTarget.value;
                        setForm((f) => ({ ...f, members: f.members.map((m, j) => (j === i ? value : m)) }));
                      }}
                    />
                  ))}
                </Group>
              )}
              {/* Half the column is too narrow for the template buttons' words: they go below instead. */}
              <Group align="flex-end" gap="xs">
                <Select
                  label={translate('Therapeutic orientation')}
                  data={ORIENTATIONS}
                  value={form.therapeuticOrientation}
                  allowDeselect={false}
                  onChange={(value) => value && set('therapeuticOrientation', value)}
                  style={{ flex: '1 1 180px' }}
                />
                <Group gap="xs" justify="flex-end">
                  <Button variant="subtle" size="xs" onClick={() => setTemplateOpen(true)}>
                    {translate('Learn a note template')}
                  </Button>
                  {template && (
                    <Button
                      variant="subtle"
                      color="red"
                      size="xs"
                      onClick={async () => {
                        if (!window.confirm(translate('Remove this custom note template?'))) return;
                        try {
                          await removeTemplate(template.id);
                          set('customTemplateId', '');
                          await queryClient.invalidateQueries({ queryKey: scribeKeys.templates() });
                        } catch (error) {
                          setNotice({ tone: 'red', text: error instanceof Error ? error.message : translate('Something went wrong') });
                        }
                      }}
                    >
                      {translate('Remove template')}
                    </Button>
                  )}
                </Group>
              </Group>

              {sessionType !== 'process' && (
                <>
                  <Text fw={600} size="sm" mt="xs">
                    {translate('Capture')}
                  </Text>
                  <SegmentedControl
                    fullWidth
                    size="xs"
                    value={captureMode}
                    onChange={(value) => setCaptureMode(value as CaptureMode)}
                    data={CAPTURE_MODES.map((m) => ({ value: m.value, label: translate(m.label) }))}
                    aria-label={translate('Capture mode')}
                  />
                  {captureMode === 'dictate' &&
                    (speech.available ? (
                      <Group>
                        <Button
                          variant={speech.listening ? 'filled' : 'light'}
                          color={speech.listening ? 'red' : undefined}
                          onClick={speech.toggle}
                        >
                          {translate(speech.listening ? 'Stop dictation' : 'Start dictation')}
                        </Button>
                        <Text size="sm" c="dimmed">
                          {translate('Your words are added to the session notes as you speak.')}
                        </Text>
                        {speech.error && (
                          <Text size="sm" c="red">
                            {speech.error}
                          </Text>
                        )}
                      </Group>
                    ) : (
                      <Alert color="yellow" data-testid="no-speech-input">
                        {translate(
                          'Speech input is not available in this browser. Type your recap, or record it with Live session or Upload audio.',
                        )}
                      </Alert>
                    ))}
                  {captureMode === 'live' && (
                    <Stack gap="xs">
                      <Group>
                        {recorder.state === 'recording' ? (
                          <Button color="red" onClick={() => void recorder.stop()}>
                            {translate('Stop & transcribe')}
                          </Button>
                        ) : (
                          <Button onClick={() => void startLive()} disabled={upload !== null}>
                            {translate('Start recording')}
                          </Button>
                        )}
                        {recorder.state === 'recording' && (
                          <Text ff="monospace" data-testid="elapsed">
                            {formatElapsed(recorder.seconds)}
                          </Text>
                        )}
                      </Group>
                      {recorder.state === 'recording' && (
                        <>
                          <Progress
                            value={recorder.level * 100}
                            size="sm"
                            aria-label={translate('Microphone level')}
                            data-testid="level-meter"
                          />
                          <Text size="xs" c="dimmed">
                            {translate(callAudioMessage(recorder.callAudio))}
                          </Text>
                        </>
                      )}
                    </Stack>
                  )}
                  {captureMode === 'upload' && (
                    <FileButton
                      accept="audio/*"
                      onChange={(file) => file && void transcribe({ blob: file, seconds: null, fileName: file.name, uploadId: null })}
                    >
                      {(props) => (
                        <Button {...props} variant="light" disabled={upload !== null}>
                          {translate('Choose an audio file')}
                        </Button>
                      )}
                    </FileButton>
                  )}
                  {!upload && (
                    <KeptRecording
                      held={heldRecording.held}
                      onRetry={() => heldRecording.held && void transcribe(heldRecording.held)}
                      onDiscard={heldRecording.discard}
                    />
                  )}
                  {upload && (
                    <Stack gap={4} data-testid="upload-progress">
                      <Progress value={upload.total ? (upload.sent / upload.total) * 100 : 0} animated />
                      <Text size="xs" c={upload.retrying ? 'yellow' : 'dimmed'}>
                        {upload.retrying
                          ? translate('Connection lost — resuming the upload…')
                          : upload.sent >= upload.total
                            ? translate('Transcribing the session and drafting the note…')
                            : translate('Uploading the recording…')}
                      </Text>
                    </Stack>
                  )}
                </>
              )}

              {sessionType === 'intake' && (
                <Stack gap="xs">
                  <Group justify="space-between" mt="xs">
                    <Text fw={600} size="sm">
                      {translate('Intake depth')}
                    </Text>
                    <IntakeImportButton form={form} onForm={setForm} onDocument={setImportedDoc} onNotice={setNotice} />
                  </Group>
                  <SegmentedControl
                    size="xs"
                    value={form.intakeLevel}
                    onChange={(value) => setForm((f) => ({ ...f, ...chooseLevel(f, value as IntakeLevel) }))}
                    data={LEVELS.map((l) => ({ value: l.value, label: translate(l.label) }))}
                    aria-label={translate('Intake depth')}
                  />
                  <Group gap={6}>
                    {INTAKE_ADDONS.map((addon) => (
                      <Chip
                        key={addon}
                        size="xs"
                        checked={form.intakeAddons.includes(addon)}
                        onChange={() => setForm((f) => ({ ...f, ...toggleAddon(f, addon) }))}
                      >
                        {translate(ADDON_LABELS[addon])}
                      </Chip>
                    ))}
                  </Group>
                  <Text fw={600} size="sm" mt={4}>
                    {translate('Client Overview')}
                  </Text>
                  <Group grow>
                    {choiceSelect('newClientGender', phrase('Gender'), GENDERS)}
                    {choiceSelect('ageRange', phrase('Age range'), AGE_RANGES)}
                  </Group>
                  <Group grow>
                    {choiceSelect('referralSource', phrase('Referral source'), REFERRAL_SOURCES)}
                    {choiceSelect('livingSituation', phrase('Living situation'), LIVING_SITUATIONS)}
                  </Group>
                  {/* Shown for a linked client too: saving writes them to that chart. */}
                  <Group grow>
                    <TextInput
                      label={translate('Phone')}
                      value={form.newClientPhone}
                      onChange={(e) => set('newClientPhone', e.currentTarget.value)}
                    />
                    <TextInput
                      label={translate('Email')}
                      value={form.newClientEmail}
                      onChange={(e) => set('newClientEmail', e.currentTarget.value)}
                    />
                  </Group>
                  {formText('presentingProblem', phrase('Presenting problem'), 3)}
                  {formText('treatmentGoal', phrase('Treatment goal'), 2)}
                  {checklist('reasonForTherapy', phrase('Reason for therapy'), REASONS_FOR_THERAPY)}
                  {checklist('problemTypes', phrase('Problem types'), PROBLEM_TYPES)}
                  {form.intakeAddons.includes('symptoms') && checklist('symptomChecklist', phrase('Symptoms'), SYMPTOMS)}
                  {form.intakeAddons.includes('coping') && checklist('copingSkills', phrase('Coping skills'), COPING_SKILLS)}
                  {form.intakeAddons.includes('risk') && (
                    <>
                      {checklist('riskFlags', phrase('Risk & Safety'), RISK_FLAGS)}
                      {formText('riskSafety', phrase('Risk notes'), 2)}
                    </>
                  )}
                  {formText('historyContext', phrase('History & Context'), 2)}
                  {form.intakeAddons.includes('mse') && (
                    <Stack gap={4} data-testid="mse">
                      <Text fw={600} size="sm">
                        {translate('Clinical Observations')}
                      </Text>
                      <Text size="xs" c="dimmed">
                        {translate('A domain left empty goes into the draft as “Not assessed”.')}
                      </Text>
                      <Grid gap="xs">
                        {MSE_DOMAINS.map((domain) => (
                          <Grid.Col key={domain} span={{ base: 12, sm: 6 }}>
                            <Select
                              size="xs"
                              label={translate(MSE_LABELS[domain])}
                              placeholder={translate('Not assessed')}
                              clearable
                              data={MSE_CHOICES[domain].map((choice) => ({ value: choice, label: translate(choice) }))}
                              value={form.mseStructured[domain] ?? null}
                              onChange={(value) =>
                                setForm((f) => {
                                  const mse = { ...f.mseStructured };
                                  if (value) mse[domain] = value;
                                  else delete mse[domain];
                                  return { ...f, mseStructured: mse };
                                })
                              }
                            />
                          </Grid.Col>
                        ))}
                      </Grid>
                    </Stack>
                  )}
                  {formText('strengths', phrase('Strengths & Goals'), 2)}
                  {importedDoc && <ExtractedText document={importedDoc} />}
                </Stack>
              )}

              {sessionType === 'ongoing' && (
                <Stack gap="xs">
                  {linkedPatientId !== null && (
                    <TelehealthNotesOffer
                      key={linkedPatientId}
                      patientId={linkedPatientId}
                      onAdd={(notes) => setForm((f) => ({ ...f, sessionNotes: mergeTelehealthNotes(f.sessionNotes, notes) }))}
                      onCopyLeft={() =>
                        setNotice({
                          tone: 'yellow',
                          text: translate('The telehealth notes were added, but their saved copy could not be removed.'),
                        })
                      }
                    />
                  )}
                  {formText(
                    'sessionNotes',
                    phrase('Session notes'),
                    6,
                    phrase('What happened in session: themes, interventions, the client’s response, risk, plan…'),
                  )}
                  {ONGOING_FIELDS.map(({ key: field, label }) => (
                    <Textarea
                      key={field}
                      label={translate(label)}
                      autosize
                      minRows={1}
                      value={form[field] as string}
                      onChange={(e) => set(field, e.currentTarget.value as never)}
                    />
                  ))}
                </Stack>
              )}

              {sessionType === 'process' && (
                <Stack gap="xs">
                  {formText(
                    'processNote',
                    phrase('Process note'),
                    8,
                    phrase('Write freely: what you noticed, felt and wondered. Nuvo sorts it into a progress-note draft.'),
                  )}
                  <Group>
                    <Button variant="default" onClick={() => void saveProcess()}>
                      {translate('Save process note')}
                    </Button>
                  </Group>
                  {linkedPatientId !== null && (
                    <Stack gap={4}>
                      <Text size="sm" fw={600}>
                        {translate('Process notes')}
                      </Text>
                      {processNotes.isLoading && <Loader size="xs" />}
                      {processNotes.data?.length === 0 && (
                        <Text size="sm" c="dimmed">
                          {translate('No process notes for this client yet.')}
                        </Text>
                      )}
                      {processNotes.data?.map((n) => (
                        <Text key={n.id} size="sm">
                          {formatInstant(n.created_at, { dateStyle: 'medium' })} — {n.summary}
                        </Text>
                      ))}
                    </Stack>
                  )}
                </Stack>
              )}

              {transcript && (
                <Stack gap={4}>
                  {speakers && (
                    <Group gap="xs" align="flex-end">
                      {speakerLabels(speakers).map((label, index) => (
                        <Group key={label} gap={4} align="flex-end" wrap="nowrap">
                          <TextInput
                            size="xs"
                            label={translate('Speaker {n} name', { n: index + 1 })}
                            defaultValue={label}
                            onBlur={(e) => {
                              if (!e.currentTarget.value.trim()) e.currentTarget.value = label;
                              relabel(label, e.currentTarget.value);
                            }}
                          />
                          {members.length > 0 && index < SPEAKERS.length && (
                            <Select
                              size="xs"
                              label={translate('Speaker {n} chart', { n: index + 1 })}
                              data={[
                                { value: 'unmapped', label: translate('Unmapped') },
                                ...members.map((m) => ({ value: String(m.id), label: memberName(m) })),
                              ]}
                              value={speakerPicks[label] !== undefined ? String(speakerPicks[label]) : 'unmapped'}
                              allowDeselect={false}
                              onChange={(value) =>
                                setSpeakerPicks((picks) => {
                                  const next = { ...picks };
                                  if (value && value !== 'unmapped') next[label] = Number(value);
                                  else delete next[label];
                                  return next;
                                })
                              }
                            />
                          )}
                        </Group>
                      ))}
                    </Group>
                  )}
                  <Textarea
                    label={translate('Transcript')}
                    autosize
                    minRows={3}
                    maxRows={10}
                    value={transcript}
                    onChange={(e) => setTranscript(e.currentTarget.value)}
                  />
                </Stack>
              )}

              <Group justify="space-between" mt="xs">
                <Text size="xs" c="dimmed">
                  {translate('Ctrl+Enter generates')}
                </Text>
                <Button onClick={() => void generate()} loading={generating} data-testid="generate">
                  {translate(output ? 'Regenerate' : 'Generate draft')}
                </Button>
              </Group>
            </Stack>
          </Paper>
        </Grid.Col>

        <Grid.Col span={{ base: 12, lg: 7 }}>
          <Paper withBorder radius="md" p="md" mih={420}>
            {generating || (streamed && !output) ? (
              <Stack gap="xs" data-testid="streaming">
                <Group gap="xs">
                  {generating && <Loader size="xs" />}
                  <Text size="sm" c="dimmed">
                    {generating
                      ? translate(heartbeat || streamed ? 'Drafting your note…' : 'Sending your notes to Nuvo…')
                      : translate('The draft stopped before it finished. Generate again to complete it.')}
                  </Text>
                </Group>
                <Text style={{ whiteSpace: 'pre-wrap' }} size="sm">
                  {streamed}
                </Text>
              </Stack>
            ) : editable ? (
              <Stack gap="sm">
                <Tabs value={activeTab} onChange={(value) => value && setActiveTab(value)}>
                  <Tabs.List>
                    {tabs.map((tab) => (
                      <Tabs.Tab key={tab.key} value={tab.key}>
                        {translate(tab.label)}
                      </Tabs.Tab>
                    ))}
                  </Tabs.List>
                  {tabs.map((tab) => (
                    <Tabs.Panel key={tab.key} value={tab.key} pt="sm">
                      <Textarea
                        aria-label={translate(tab.label)}
                        autosize
                        minRows={12}
                        value={editable[tab.key] ?? ''}
                        onChange={(e) => {
                          const value = e.currentTarget.value;
                          setEditable((current) => ({ ...current, [tab.key]: value }));
                        }}
                      />
                    </Tabs.Panel>
                  ))}
                </Tabs>
                <Group gap="xs">
                  <Button variant="default" size="xs" onClick={() => void copy()}>
                    {copied ? translate('Copied!') : translate('Copy')}
                  </Button>
                  <Button variant="default" size="xs" onClick={() => void generate()} disabled={generating}>
                    {translate('Regenerate')}
                  </Button>
                  <Button variant="light" size="xs" onClick={() => void reviewSource()} loading={checking}>
                    {translate('Review against source')}
                  </Button>
                </Group>
                {verdict && <SourceBox verdict={verdict} />}
                <Radio.Group
                  label={translate('Verbatim transcript on save')}
                  value={retention}
                  onChange={(value) => setRetention(value as Retention)}
                >
                  <Group gap="md" mt={4}>
                    {RETENTION_CHOICES.map((choice) => (
                      <Radio key={choice.value} value={choice.value} label={translate(choice.label)} size="xs" />
                    ))}
                  </Group>
                </Radio.Group>
                {retention === 'retained' && (
                  <TextInput
                    label={translate('Reason for retaining')}
                    value={retentionReason}
                    onChange={(e) => setRetentionReason(e.currentTarget.value)}
                  />
                )}
                <Group justify="flex-end">
                  <Button onClick={() => void saveToChart()} loading={saving} data-testid="save-note">
                    {saveLabel}
                  </Button>
                </Group>
              </Stack>
            ) : (
              <Stack align="center" justify="center" mih={380} gap="xs">
                <Text fw={600}>{translate('Your draft appears here')}</Text>
                <Text size="sm" c="dimmed" ta="center" maw={420}>
                  {translate(
                    'Type, dictate, record or upload the session, then generate. Nothing is saved to the chart until you save it.',
                  )}
                </Text>
              </Stack>
            )}
          </Paper>
        </Grid.Col>
      </Grid>

      <TemplateModal
        opened={templateOpen}
        onClose={() => setTemplateOpen(false)}
        onLearned={async (learned) => {
          setTemplateOpen(false);
          setForm((f) => ({ ...f, customTemplateId: String(learned.id), noteFormat: learned.base_format as NoteFormat }));
          await queryClient.invalidateQueries({ queryKey: scribeKeys.templates() });
        }}
      />
    </Stack>
  );
}

function SourceBox({ verdict }: { verdict: SourceVerdict }) {
  return (
    <Alert color={verdict.tone} title={translate('Source-grounded review')} data-testid="source-check" data-tone={verdict.tone}>
      <Stack gap={4}>
        {verdict.summary && <Text size="sm">{verdict.summary}</Text>}
        <Text size="xs" c="dimmed">
          {verdict.comparedWith
            ? translate('Compared with {source}', { source: verdict.comparedWith })
            : translate('No source was attached to this check.')}
        </Text>
        {verdict.findings.length ? (
          verdict.findings.map((finding, i) => (
            <Text key={i} size="sm">
              {finding}
            </Text>
          ))
        ) : (
          <Text size="sm">{translate('No unsupported or conflicting claims were detected.')}</Text>
        )}
      </Stack>
    </Alert>
  );
}

function TemplateModal({
  opened,
  onClose,
  onLearned,
}: {
  opened: boolean;
  onClose: () => void;
  onLearned: (t: Template) => Promise<void>;
}) {
  const [name, setName] = useState('');
  const [example, setExample] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const ready = name.trim() !== '' && example.length >= 80;
  return (
    <Modal opened={opened} onClose={onClose} title={translate('Learn a note template')} size="lg">
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate('Paste one example. Nuvo learns its sections, order, formatting, and length, but does not save the example itself.')}
        </Text>
        <TextInput label={translate('Template name')} maxLength={80} value={name} onChange={(e) => setName(e.currentTarget.value)} />
        <Textarea
          label={translate('Example note')}
          autosize
          minRows={8}
          maxLength={20000}
          value={example}
          onChange={(e) => setExample(e.currentTarget.value)}
        />
        {error && (
          <Text c="red" size="sm" role="alert">
            {error}
          </Text>
        )}
        <Group justify="flex-end">
          <Button variant="default" onClick={onClose}>
            {translate('Cancel')}
          </Button>
          <Button
            disabled={!ready}
            loading={busy}
            onClick={async () => {
              setBusy(true);
              setError('');
              try {
                await onLearned(await learnTemplate(name.trim(), example));
                setName('');
                setExample('');
              } catch (failure) {
                setError(failure instanceof Error ? failure.message : translate('Nuvo could not learn that template.'));
              } finally {
                setBusy(false);
              }
            }}
          >
            {translate('Learn template')}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
