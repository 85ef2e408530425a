import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { isTrainee } from '../../core/auth/roles';
import { chartKeys, fetchUnitMembers } from '../chart/api';
import { openCareUnit } from './careUnit.logic';
import { addAmendment, fetchEditor, sessionKeys } from './api';
import {
  emptyNotes,
  isLocked,
  isNoteFormat,
  lockState,
  openRecord,
  STASH_DEBOUNCE_MS,
  clinicianToday,
  type AllNotes,
  type NoteFormat,
  type NoteMeta,
} from './note.logic';
import { clearStash, readStash, stashKey, writeStash, type StashData } from './stash.logic';
import { checklistFields, ehrNameOf, readChecklist, type Checklist, type StepKey } from './trainee.logic';
import type { SessionRecord } from './types';
import { refreshCurrentRisk } from '../risk';

const str = (value: unknown) => (typeof value === 'string' ? value : '');

export interface EditorOptions {
  patientId: number;
  sessionId: number | null;
  surface: 'session-note-desktop' | 'session-note';
  /** Formats this surface offers (the phone offers three). */
  formats: readonly NoteFormat[];
}

/**
 * The note being edited: its sections in every format, the active format, the meta fields, its
 * lock state, and the unsaved-edit stash. The stash is written a second after the last change and
 * again when the page is hidden or unloaded, so a reload or a crash mid-sentence keeps the words.
 */
export function useNoteEditor({ patientId, sessionId, surface, formats }: EditorOptions) {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const load = useQuery({
    queryKey: sessionKeys.editor(patientId, sessionId),
    queryFn: ({ signal }) => fetchEditor(patientId, sessionId, signal),
    staleTime: Infinity,
    refetchOnWindowFocus: false,
  });
  const [record, setRecord] = useState<SessionRecord | null>(null);
  const [notes, setNotes] = useState<AllNotes>(emptyNotes);
  const [activeFormat, setActiveFormat] = useState<NoteFormat>('SOAP');
  const [intake, setIntake] = useState(false);
  const [workspace, setWorkspace] = useState<Record<string, unknown>>({});
  const [meta, setMetaState] = useState<NoteMeta>(() => ({
    session_date: clinicianToday(therapist?.preferred_timezone),
    icd10_codes: '',
    cpt_code: '',
    duration_minutes: 50,
    present_member_ids: [],
    speaker_map: {},
    relational_modality: '',
  }));
  const [ready, setReady] = useState(false);
  const [edited, setEdited] = useState(false);
  const [stashOffer, setStashOffer] = useState<{ ts: number; data: StashData } | null>(null);
  const key = stashKey(surface, therapist?.id, patientId, sessionId);

  const patient = load.data?.patient ?? null;
  const caseType = str(patient?.case_type) || str(patient?.client_type) || 'individual';
  const relational = caseType === 'couple' || caseType === 'family';
  const trainee = isTrainee(therapist ?? null);
  const [checklist, setChecklistState] = useState<Checklist>(() => readChecklist(null));
  const [reflection, setReflectionState] = useState('');
  // The linked member charts of a couple or family: who can be marked present and named as a speaker.
  const membersQuery = useQuery({
    queryKey: chartKeys.members(patientId),
    queryFn: ({ signal }) => fetchUnitMembers(patientId, signal),
    enabled: relational,
    staleTime: 60_000,
  });
  const members = useMemo(() => (relational ? (membersQuery.data ?? []) : []), [relational, membersQuery.data]);
  const defaulted = useRef(false);

  // Fill the editor once from what loaded, then offer a stash if one is waiting.
  useEffect(() => {
    if (!load.data || ready) return;
    const { session } = load.data;
    if (session) {
      const opened = openRecord(session);
      setRecord(session);
      setNotes(opened.notes);
      setActiveFormat(formats.includes(opened.activeFormat) ? opened.activeFormat : (formats[0] ?? 'SOAP'));
      setIntake(opened.intake);
      setWorkspace(opened.workspace);
      setMetaState((current) => ({
        ...current,
        session_date: str(session.session_date) || current.session_date,
        icd10_codes: str(session.icd10_codes),
        cpt_code: str(session.cpt_code),
        duration_minutes: typeof session.duration_minutes === 'number' ? session.duration_minutes : 50,
        ...openCareUnit(session, opened.workspace),
      }));
      setChecklistState(readChecklist(session));
      setReflectionState(str(opened.workspace.privateReflection) || str(session.supervision_question));
    } else if (load.data.patient) {
      const preferred = str(therapist?.default_note_format).toUpperCase();
      const format: NoteFormat = relational ? 'SOAP' : isNoteFormat(preferred) && formats.includes(preferred) ? preferred : 'SOAP';
      setActiveFormat(format);
      const p = load.data.patient;
      setMetaState((current) => ({
        ...current,
        duration_minutes: Number(p.session_duration) || Number(therapist?.default_session_duration) || 50,
        cpt_code: str(therapist?.default_cpt_code),
        relational_modality: caseType === 'couple' ? 'eft_couples' : caseType === 'family' ? 'family_systems' : '',
      }));
    }
    const locked = session ? lockState(session) : 'editable';
    if (locked === 'editable' || locked === 'returned') setStashOffer(readStash(key));
    setReady(true);
  }, [load.data, ready, key, formats, relational, caseType, therapist]);

  // A new couple or family note starts with everyone present; a saved one keeps what it recorded.
  useEffect(() => {
    if (!ready || record || sessionId !== null || defaulted.current || members.length === 0) return;
    defaulted.current = true;
    setMetaState((current) => (current.present_member_ids.length ? current : { ...current, present_member_ids: members.map((m) => m.id) }));
  }, [ready, record, sessionId, members]);

  const state = lockState(record);
  const locked = isLocked(state);

  const snapshot = useRef<StashData | null>(null);
  snapshot.current = { notes, activeFormat, meta };
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const dirty = useRef(false);

  const flush = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (dirty.current && snapshot.current) writeStash(key, snapshot.current);
    dirty.current = false;
  }, [key]);

  useEffect(() => {
    if (!edited || locked) return;
    dirty.current = true;
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(flush, STASH_DEBOUNCE_MS);
  }, [notes, activeFormat, meta, edited, locked, flush]);

  useEffect(() => {
    window.addEventListener('pagehide', flush);
    window.addEventListener('beforeunload', flush);
    const hidden = () => document.visibilityState === 'hidden' && flush();
    document.addEventListener('visibilitychange', hidden);
    return () => {
      window.removeEventListener('pagehide', flush);
      window.removeEventListener('beforeunload', flush);
      document.removeEventListener('visibilitychange', hidden);
      flush();
    };
  }, [flush]);

  const setSection = useCallback((format: NoteFormat, sectionKey: string, text: string) => {
    setEdited(true);
    setNotes((current) => ({ ...current, [format]: { ...current[format], [sectionKey]: text } }));
  }, []);
  const setMeta = useCallback((change: Partial<NoteMeta>) => {
    setEdited(true);
    setMetaState((current) => ({ ...current, ...change }));
  }, []);
  const chooseFormat = useCallback((format: NoteFormat) => {
    setEdited(true);
    setActiveFormat(format);
  }, []);
  /** Edits that touch several formats at once (dictation). */
  const editNotes = useCallback((change: (current: AllNotes) => AllNotes) => {
    setEdited(true);
    setNotes(change);
  }, []);
  /** A converted note: its sections replace that format's and it becomes the note's format. */
  const replaceFormat = useCallback((format: NoteFormat, sections: Record<string, string>) => {
    setEdited(true);
    setNotes((current) => ({ ...current, [format]: { ...current[format], ...sections } }));
    setActiveFormat(format);
  }, []);

  const restore = useCallback(() => {
    if (!stashOffer) return;
    const { data } = stashOffer;
    setNotes((current) => {
      const next = { ...current };
      for (const format of Object.keys(data.notes) as NoteFormat[]) {
        if (isNoteFormat(format)) next[format] = { ...current[format], ...data.notes[format] };
      }
      return next;
    });
    if (isNoteFormat(data.activeFormat) && formats.includes(data.activeFormat)) setActiveFormat(data.activeFormat);
    setMetaState((current) => ({ ...current, ...data.meta }));
    setEdited(true);
    setStashOffer(null);
  }, [stashOffer, formats]);

  const discard = useCallback(() => {
    clearStash(key);
    setStashOffer(null);
  }, [key]);

  /** After the service confirmed a save: take its record, and only then drop the stash. */
  const confirmed = useCallback(
    (saved: SessionRecord) => {
      if (timer.current) clearTimeout(timer.current);
      dirty.current = false;
      clearStash(key);
      setEdited(false);
      setRecord(saved);
      setStashOffer(null);
      void queryClient.invalidateQueries({ queryKey: chartKeys.chart(patientId) });
      void queryClient.invalidateQueries({ queryKey: sessionKeys.unsigned });
      // A signed note's risk scan is one of the current-risk signals.
      if (saved.signed_at) void refreshCurrentRisk(queryClient);
    },
    [key, patientId, queryClient],
  );

  /** Adds an amendment to the signed note; a refusal throws the service's sentence to the dialog. */
  const amend = useCallback(
    async (body: { amendment_text: string; reason: string }) => {
      if (!record) return;
      const amendment = await addAmendment(patientId, record.id, body);
      setRecord((current) => (current ? { ...current, amendments: [...(current.amendments ?? []), amendment] } : current));
    },
    [record, patientId],
  );

  const setChecklist = useCallback((step: StepKey, on: boolean) => {
    setEdited(true);
    setChecklistState((current) => ({ ...current, [step]: on }));
  }, []);
  const setReflection = useCallback((text: string) => {
    setEdited(true);
    setReflectionState(text);
  }, []);
  /** What a save adds for a trainee: the checklist as record fields (stamps taken now) and the reflection. */
  const traineePart = useCallback(
    (now: string) =>
      trainee
        ? { fields: checklistFields(checklist, record, now, ehrNameOf(therapist as Record<string, unknown> | null, record)), reflection }
        : null,
    [trainee, checklist, record, therapist, reflection],
  );

  /** Writes the stash now (an offline save keeps the words even if the tab closes at once). */
  const stashNow = useCallback(() => {
    dirty.current = true;
    flush();
  }, [flush]);

  return useMemo(
    () => ({
      therapist,
      load,
      patient,
      caseType,
      relational,
      record,
      setRecord,
      notes,
      activeFormat,
      intake,
      workspace,
      meta,
      ready,
      state,
      locked,
      stashOffer,
      stashKey: key,
      setSection,
      setMeta,
      chooseFormat,
      replaceFormat,
      editNotes,
      restore,
      discard,
      confirmed,
      amend,
      stashNow,
      setNotes,
      members,
      trainee,
      checklist,
      setChecklist,
      reflection,
      setReflection,
      traineePart,
    }),
    [
      therapist,
      load,
      patient,
      caseType,
      relational,
      record,
      notes,
      activeFormat,
      intake,
      workspace,
      meta,
      ready,
      state,
      locked,
      stashOffer,
      key,
      setSection,
      setMeta,
      chooseFormat,
      replaceFormat,
      editNotes,
      restore,
      discard,
      confirmed,
      amend,
      stashNow,
      members,
      trainee,
      checklist,
      setChecklist,
      reflection,
      setReflection,
      traineePart,
    ],
  );
}

export type NoteEditor = ReturnType<typeof useNoteEditor>;
