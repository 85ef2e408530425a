import { useQuery, useQueryClient } from '@tanstack/react-query';
import { createElement, Fragment, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { isTrainee } from '../../core/auth/roles';
import { chartKeys, fetchUnitMembers } from '../chart';
import { openCareUnit } from './careUnit.logic';
import { mergeDictation, styleCaptures } from './aids.logic';
import { addAmendment, fetchEditor, sendStyleCapture, sessionKeys } from './api';
import { appendPlanLine } from './enrich.logic';
import {
  buildPayload,
  carryOver,
  countWords,
  formatLabel,
  hasText,
  emptyNotes,
  isLocked,
  isNoteFormat,
  lockState,
  openRecord,
  scanText,
  suggestCpt,
  clinicianToday,
  type AllNotes,
  type NoteFormat,
  type NoteMeta,
  type Sections,
} from './note.logic';
import { readStash, stashKey } from './stash.logic';
import { useNoteStash } from './useNoteStash';
import { checklistFields, ehrNameOf, readChecklist, type Checklist, type StepKey } from './trainee.logic';
import type { SessionRecord } from './types';
import { useSignConfirm } from './signConfirm';
import { useDialogs } from '../../core/lib/dialogs';
import { translate } from '../../core/i18n';
import { refreshCurrentRisk } from '../risk';
import { useGhostText, useRiskScan } from './useLiveAids';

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
  const key = stashKey(surface, therapist?.id, patientId, sessionId);
  const state = lockState(record);
  const locked = isLocked(state);
  const { stashOffer, setStashOffer, discard, forget, stashNow } = useNoteStash(key, { notes, activeFormat, meta }, edited, locked);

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
      // A saved note opens in its own format even where the surface offers fewer: opening a GIRP note
      // on the phone in SOAP would save it back as another format.
      setActiveFormat(opened.activeFormat);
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
  }, [load.data, ready, key, formats, relational, caseType, therapist, setStashOffer]);

  // A new couple or family note starts with everyone present; a saved one keeps what it recorded.
  useEffect(() => {
    if (!ready || record || sessionId !== null || defaulted.current || members.length === 0) return;
    defaulted.current = true;
    setMetaState((current) => (current.present_member_ids.length ? current : { ...current, present_member_ids: members.map((m) => m.id) }));
  }, [ready, record, sessionId, members]);

  const setSection = useCallback((format: NoteFormat, sectionKey: string, text: string) => {
    setEdited(true);
    setNotes((current) => ({ ...current, [format]: { ...current[format], [sectionKey]: text } }));
  }, []);
  const setMeta = useCallback((change: Partial<NoteMeta>) => {
    setEdited(true);
    setMetaState((current) => ({ ...current, ...change }));
  }, []);
  // Switching format never leaves text behind unseen: into empty sections the text is carried by
  // the column rule; over sections that already hold text, the clinician is asked first.
  const { confirm: confirmFormat, dialogs: formatDialog } = useDialogs();
  const shown = useRef({ notes, activeFormat });
  shown.current = { notes, activeFormat };
  const chooseFormat = useCallback(
    async (format: NoteFormat) => {
      const { notes: current, activeFormat: from } = shown.current;
      if (format === from) return;
      if (hasText(current[from])) {
        if (!hasText(current[format])) {
          setNotes((latest) => ({ ...latest, [format]: carryOver(from, format, latest[from]) }));
        } else {
          const sure = await confirmFormat({
            title: translate('Switch to {format}?', { format: formatLabel(format) }),
            message: translate(
              'The {format} sections already hold text, so the {from} text is not carried over: the note is saved with the {format} sections. Switch back to {from} to keep that text instead.',
              { format: formatLabel(format), from: formatLabel(from) },
            ),
            confirmLabel: translate('Switch'),
          });
          if (!sure) return;
        }
      }
      setEdited(true);
      setActiveFormat(format);
    },
    [confirmFormat],
  );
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
  }, [stashOffer, formats, setStashOffer]);

  /** After the service confirmed a save: take its record, and only then drop the stash. */
  const confirmed = useCallback(
    (saved: SessionRecord) => {
      forget();
      setEdited(false);
      setRecord(saved);
      void queryClient.invalidateQueries({ queryKey: chartKeys.chart(patientId) });
      void queryClient.invalidateQueries({ queryKey: sessionKeys.unsigned });
      // A signed note's risk scan is one of the current-risk signals.
      if (saved.signed_at) void refreshCurrentRisk(queryClient);
    },
    [forget, patientId, queryClient],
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

  // The aids both editors run on the shown format. A keystroke redraws only its own field: the
  // word count and the risk scan read a deferred copy, so a long note is not re-joined and
  // re-counted ahead of the next key.
  const settled = useDeferredValue(notes[activeFormat]);
  const text = useMemo(() => scanText(settled), [settled]);
  const words = useMemo(() => countWords(settled), [settled]);
  const { risks, scanning, dismiss } = useRiskScan(text, patientId, ready && !locked && !str(record?.signed_at));
  const risk = useMemo(() => ({ risks, scanning, dismiss }), [risks, scanning, dismiss]);
  // Signing asks first, with what the scan found; read when signing, so the memoized parts do
  // not redraw on every keystroke.
  const { confirmSign, dialogs: signDialogs } = useSignConfirm(patientId);
  // The editor's own dialogs (sign, format switch), rendered once by each layout.
  const signDialog = createElement(Fragment, null, signDialogs, formatDialog);
  const signing = useRef({ text, risks });
  signing.current = { text, risks };
  const confirmSigning = useCallback(() => confirmSign(signing.current.text, signing.current.risks), [confirmSign]);
  const {
    ghost: ghostShown,
    changed: ghostChanged,
    cancel: ghostCancel,
  } = useGhostText(therapist?.ai_autocomplete_enabled !== false && !locked);
  const ghost = useMemo(() => ({ ghost: ghostShown, changed: ghostChanged, cancel: ghostCancel }), [ghostShown, ghostChanged, ghostCancel]);
  const name = str(patient?.display_name) || str(patient?.client_id);
  const suggested = suggestCpt({ intake, caseType, duration: meta.duration_minutes });

  // Actions read the note through this ref when they run, which is always the text of the last
  // keystroke, without being rebuilt on every one.
  const current = useRef({ notes, activeFormat, meta, intake });
  current.current = { notes, activeFormat, meta, intake };

  const [dictating, setDictating] = useState(false);
  // The dictated sections, kept until the next save or sign sends their style capture (once).
  const dictated = useRef<Record<NoteFormat, Sections> | null>(null);
  const applyDictation = useCallback(
    (sections: Record<string, unknown>) => {
      const merged = mergeDictation(current.current.notes, sections);
      dictated.current = merged.added;
      editNotes(() => merged.notes);
    },
    [editNotes],
  );
  /** After a save: what dictation added to the saved format, against what was kept, teaches the style. */
  const captureStyle = useCallback((savedId: number, format: NoteFormat, sections: Sections) => {
    if (!dictated.current) return;
    for (const capture of styleCaptures(dictated.current[format], sections, savedId)) sendStyleCapture(capture);
    dictated.current = null;
  }, []);
  const addToPlan = useCallback(
    (line: string) => {
      const { notes: now, activeFormat: format } = current.current;
      const next = appendPlanLine(now[format], format, line);
      setSection(format, next.key, next.text);
    },
    [setSection],
  );
  /** The record a save sends, built from the note as it is now. */
  const payload = useCallback(
    (sign: boolean, generated: { aiFeedback?: string; treatmentPlan?: string } = {}) => {
      const now = current.current;
      const stamp = new Date().toISOString();
      return buildPayload({
        notes: now.notes,
        activeFormat: now.activeFormat,
        intake: now.intake,
        workspace,
        meta: now.meta,
        relational,
        ...generated,
        sign: sign ? stamp : null,
        trainee: traineePart(stamp),
      });
    },
    [workspace, relational, traineePart],
  );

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
      words,
      risk,
      confirmSigning,
      signDialog,
      ghost,
      name,
      suggested,
      dictating,
      setDictating,
      applyDictation,
      captureStyle,
      addToPlan,
      payload,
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
      words,
      risk,
      confirmSigning,
      signDialog,
      ghost,
      name,
      suggested,
      dictating,
      applyDictation,
      captureStyle,
      addToPlan,
      payload,
    ],
  );
}

export type NoteEditor = ReturnType<typeof useNoteEditor>;
