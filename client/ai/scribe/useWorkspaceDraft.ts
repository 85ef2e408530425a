import { useCallback, useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { deleteCloudDraft, fetchCloudDraft, saveCloudDraft } from './api';
import { chooseDraft, draftKey, hasContent, readLocalDraft, removeLocalDraft, writeLocalDraft, type WorkspaceDraft } from './draft.logic';
import { EMPTY_FORM, type SessionType, type WorkspaceForm } from './form';
import { readPicks, readTurns, type SpeakerPicks, type SpeakerTurn } from './import.logic';
import { type ImportedDocument } from './IntakeImport';
import { type Sections } from './note.logic';
import { type CaptureMode, type Retention, type SourceVerdict } from './review.logic';

const AUTOSAVE_MS = 5000;

export type Notice = { tone: 'red' | 'green' | 'blue' | 'yellow'; text: string } | null;

interface DraftStatus {
  kind: 'saved' | 'offline';
  at: string;
}

const numberOrNull = (value: unknown) => (typeof value === 'number' && Number.isSafeInteger(value) ? value : null);

/**
 * The drafting desk's state and its copies. The draft (input and output) is written to this
 * device every five seconds and before each generation, and to the service when it can be
 * reached, so neither a reload, a crash nor a failed call loses what the clinician wrote; only
 * saving or discarding clears it.
 */
export function useWorkspaceDraft() {
  const { therapist } = useAuth();
  const [params, setParams] = useSearchParams();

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
  const [notice, setNotice] = useState<Notice>(null);
  const [restored, setRestored] = useState<{ at: string; offline: boolean } | null>(null);
  const [status, setStatus] = useState<DraftStatus | null>(null);
  const [verdict, setVerdict] = useState<SourceVerdict | null>(null);
  const [speakers, setSpeakers] = useState<SpeakerTurn[] | null>(null);
  const [speakerPicks, setSpeakerPicks] = useState<SpeakerPicks>({});
  const [importedDoc, setImportedDoc] = useState<ImportedDocument | null>(null);

  const key = draftKey(therapist?.id, linkedPatientId);
  const saveRunning = useRef(false);
  const savingNote = useRef(false);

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

  return {
    therapist,
    key,
    form,
    setForm,
    set,
    sessionType,
    setSessionType,
    captureMode,
    setCaptureMode,
    retention,
    setRetention,
    retentionReason,
    setRetentionReason,
    transcript,
    setTranscript,
    output,
    setOutput,
    editable,
    setEditable,
    activeTab,
    setActiveTab,
    linkedPatientId,
    setLinkedPatientId,
    newClientId,
    setNewClientId,
    streamed,
    setStreamed,
    notice,
    setNotice,
    restored,
    setRestored,
    status,
    verdict,
    setVerdict,
    speakers,
    setSpeakers,
    speakerPicks,
    setSpeakerPicks,
    importedDoc,
    setImportedDoc,
    savingNote,
    draft,
    reset,
  };
}

export type WorkspaceDraftState = ReturnType<typeof useWorkspaceDraft>;
