import { Card, Container, Grid, Group, Loader, Stack, Text } from '@mantine/core';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { saveSession, useSmartPhrases } from './api';
import { DictateModal } from './DictateModal';
import { CPT_LABELS, FORMATS, canAmend, SECTIONS, patientContext } from './note.logic';
import { AidButtons, useNoteAids } from './NoteAids';
import { NoteSection, WordCount } from './NoteSection';
import { AmendmentDialog } from './NoteStates';
import { CareUnitPanel } from './CareUnitPanel';
import { CloseoutSlot } from './CloseoutSlot';
import { NoteActions, NoteHeader, NoteMetaFields } from './DesktopNoteParts';
import { SidePanel } from './NoteSidePanel';
import { SourceTranscripts } from './SourceTranscripts';
import { TraineeChecklist } from './TraineeChecklist';
import { ehrNameOf, supervisionItem } from './trainee.logic';
import type { SessionRecord } from './types';
import { useNoteEditor } from './useNoteEditor';
import { useNoteExports } from './useNoteExports';

const str = (value: unknown) => (typeof value === 'string' ? value : '');

/** The desktop note editor: five formats, live aids, signing, amendments and exports. */
export function DesktopNote({ patientId, sessionId }: { patientId: number; sessionId: number | null }) {
  const editor = useNoteEditor({ patientId, sessionId, surface: 'session-note-desktop', formats: FORMATS });
  const { therapist, patient, record, notes, activeFormat, meta, locked, state, intake, workspace, relational, caseType } = editor;
  const { setSection, setMeta, setRecord, chooseFormat, replaceFormat, confirmed, restore, discard, stashOffer, amend } = editor;
  const { words, risk, ghost, name, suggested, dictating, setDictating, applyDictation, captureStyle, addToPlan } = editor;
  const { confirmSigning, signDialog } = editor;
  const navigate = useNavigate();
  const [busy, setBusy] = useState<'save' | 'sign' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [amending, setAmending] = useState(false);
  const [signedNow, setSignedNow] = useState<SessionRecord | null>(null);

  // A keystroke redraws only its own field. Everything else on the page is memoized on values that
  // typing does not change; what follows the text (word count, risk scan) the editor derives from a
  // deferred copy.
  const sections = notes[activeFormat];
  const phrases = useSmartPhrases(!locked).data;

  // Save, sign, export and the side panel read the note through this ref when they act, which is
  // always the text of the last keystroke, without being rebuilt on every one.
  const current = useRef({ notes, sections, format: activeFormat, meta, intake, caseType });
  current.current = { notes, sections, format: activeFormat, meta, intake, caseType };
  const noteNow = useCallback(() => current.current, []);
  const aids = useNoteAids({
    patientId,
    patient: patient as Record<string, unknown> | null,
    record,
    ready: editor.ready,
    workspace,
    now: noteNow,
    setRecord,
    replaceFormat,
    onError: setError,
  });
  const closeDictation = useCallback(() => setDictating(false), [setDictating]);
  const payload = useRef(editor.payload);
  payload.current = editor.payload;
  const generated = useRef({ analysis: '', plan: '' });
  generated.current = { analysis: aids.analysis.text, plan: aids.plan.text };

  const save = useCallback(
    async (sign: boolean) => {
      if (locked || busy) return;
      setBusy(sign ? 'sign' : 'save');
      setError(null);
      try {
        const now = current.current;
        const body = payload.current(sign, {
          // A new note's analysis and plan are stored with it; a saved note's were stored when written.
          aiFeedback: generated.current.analysis.trim() ? generated.current.analysis : undefined,
          treatmentPlan: generated.current.plan.trim() ? generated.current.plan : undefined,
        });
        const saved = await saveSession(patientId, record?.id ?? null, body, sign);
        confirmed(saved);
        captureStyle(saved.id, now.format, now.sections);
        if (sign) {
          setSignedNow(saved);
          if (!record) void navigate(`/patients/${patientId}/sessions/${saved.id}`, { replace: true });
        } else {
          void navigate(`/patients/${patientId}`);
        }
      } catch (e) {
        setError(e instanceof Error ? e.message : translate(sign ? 'Sign failed' : 'Save failed'));
      } finally {
        setBusy(null);
      }
    },
    [locked, busy, confirmed, captureStyle, patientId, record, navigate],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 's') {
        event.preventDefault();
        void save(false);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [save]);

  const { exportPdf, exportText } = useNoteExports({
    patientId,
    record,
    name,
    clinicianName: str(therapist?.full_name),
    now: noteNow,
    setError,
    setNotice,
  });

  const noteText = useCallback(
    () => ({
      noteText: Object.values(current.current.sections).join('\n\n'),
      clientType: current.current.caseType,
      durationMinutes: current.current.meta.duration_minutes,
      noteFormat: current.current.intake ? 'INTAKE' : current.current.format,
    }),
    [],
  );

  // One stable handler per field of the shown format, so the other fields skip the redraw.
  const { changed: ghostChanged, cancel: ghostCancel, ghost: ghostShown } = ghost;
  const onSectionText = useMemo(
    () =>
      Object.fromEntries(
        SECTIONS[activeFormat].map((section) => [
          section.key,
          (value: string, element: HTMLTextAreaElement, picking?: boolean) => {
            setSection(activeFormat, section.key, value);
            if (picking) ghostCancel();
            else ghostChanged(`${activeFormat}-${section.key}`, translate(section.label), element);
          },
        ]),
      ) as Record<string, (value: string, element: HTMLTextAreaElement, picking?: boolean) => void>,
    [activeFormat, setSection, ghostChanged, ghostCancel],
  );

  const loadError = editor.load.data?.error ?? (editor.load.error ? editor.load.error.message : null);
  const sharingOn = Boolean(therapist?.client_note_sharing_enabled) && record !== null;
  const traineeLike = therapist?.credential_type === 'trainee' || therapist?.credential_type === 'associate';
  const cptLabel = CPT_LABELS[meta.cpt_code.trim()];
  const openAmend = useCallback(() => setAmending(true), []);

  const top = useMemo(
    () => (
      <NoteHeader
        {...{ patientId, loadError, patient, name, record, intake, activeFormat, chooseFormat, locked, stashOffer }}
        {...{ restore, discard, state, openAmend, signedNow, traineeLike, relational }}
        meta={{ session_date: meta.session_date, duration_minutes: meta.duration_minutes }}
      />
    ),
    [
      patientId,
      loadError,
      patient,
      name,
      record,
      intake,
      activeFormat,
      chooseFormat,
      locked,
      stashOffer,
      restore,
      discard,
      state,
      openAmend,
      signedNow,
      traineeLike,
      meta.session_date,
      meta.duration_minutes,
      relational,
    ],
  );

  const metaFields = useMemo(
    () => (
      <NoteMetaFields
        meta={{
          session_date: meta.session_date,
          duration_minutes: meta.duration_minutes,
          cpt_code: meta.cpt_code,
          icd10_codes: meta.icd10_codes,
        }}
        {...{ locked, setMeta, suggested, cptLabel }}
      />
    ),
    [meta.session_date, meta.duration_minutes, meta.cpt_code, meta.icd10_codes, locked, setMeta, suggested, cptLabel],
  );

  const wordCount = useMemo(() => <WordCount words={words} format={activeFormat} locked={locked} />, [words, activeFormat, locked]);

  const bottom = useMemo(
    () => (
      <NoteActions
        {...{ locked, risk, patientId, record, error, setError, notice, save, busy, sharingOn, setRecord, exportPdf, exportText }}
        confirmSign={confirmSigning}
      />
    ),
    [locked, risk, patientId, record, error, notice, save, busy, sharingOn, setRecord, exportPdf, exportText, confirmSigning],
  );

  const side = useMemo(
    () => (
      <SidePanel
        locked={locked}
        icd10={meta.icd10_codes}
        cptEmpty={!meta.cpt_code.trim()}
        patientId={patientId}
        sessionId={record?.id ?? null}
        noteText={noteText}
        setMeta={setMeta}
        aids={aids}
        onAddToPlan={addToPlan}
      />
    ),
    [locked, meta.icd10_codes, meta.cpt_code, patientId, record, noteText, setMeta, aids, addToPlan],
  );

  const careUnit = useMemo(
    () =>
      relational && editor.members.length > 0 ? (
        <CareUnitPanel
          members={editor.members}
          present={meta.present_member_ids}
          speakerMap={meta.speaker_map}
          modality={meta.relational_modality}
          locked={locked}
          onChange={setMeta}
        />
      ) : null,
    [relational, editor.members, meta.present_member_ids, meta.speaker_map, meta.relational_modality, locked, setMeta],
  );

  const { trainee, checklist, setChecklist, reflection, setReflection } = editor;
  const supervisionBody = useCallback(
    () =>
      supervisionItem({
        clientName: name,
        reflection,
        analysis: generated.current.analysis || str(record?.ai_feedback),
        noteText: Object.values(current.current.sections)
          .filter((t) => t.trim())
          .join('\n\n'),
        patientId,
        sessionId: record?.id ?? null,
        reviewTicked: checklist.needs_supervision,
      }),
    [name, reflection, record, patientId, checklist.needs_supervision],
  );
  const traineePanel = useMemo(
    () =>
      trainee ? (
        <TraineeChecklist
          checklist={checklist}
          reflection={reflection}
          ehrName={ehrNameOf(therapist as Record<string, unknown> | null, record)}
          locked={locked}
          onTick={setChecklist}
          onReflection={setReflection}
          item={supervisionBody}
        />
      ) : null,
    [trainee, checklist, reflection, therapist, record, locked, setChecklist, setReflection, supervisionBody],
  );

  const openDictation = useCallback(() => setDictating(true), [setDictating]);
  const aidButtons = useMemo(
    () => <AidButtons aids={aids} locked={locked} format={activeFormat} onDictate={openDictation} />,
    [aids, locked, activeFormat, openDictation],
  );
  const patientText = useCallback(() => patientContext((patient ?? {}) as Record<string, unknown>), [patient]);
  const dictateModal = useMemo(
    () => (
      <DictateModal
        opened={dictating && !locked}
        onClose={closeDictation}
        patientContext={patientText}
        caseType={caseType}
        members={meta.present_member_ids}
        onApply={applyDictation}
      />
    ),
    [dictating, locked, closeDictation, patientText, caseType, meta.present_member_ids, applyDictation],
  );

  const amendDialog = useMemo(
    () => <AmendmentDialog opened={amending && canAmend(state)} onClose={() => setAmending(false)} onSubmit={amend} />,
    [amending, state, amend],
  );

  if (editor.load.isPending) {
    return (
      <Container size="xl" py="xl">
        <Group>
          <Loader size="sm" />
          <Text>{translate('Loading note...')}</Text>
        </Group>
      </Container>
    );
  }

  return (
    <Container size="xl" py="lg">
      {signDialog}
      <Stack gap="md">
        {top}
        <Grid gap="md">
          <Grid.Col span={{ base: 12, md: 8 }}>
            <Card withBorder radius="md" padding="lg">
              <Stack gap="md">
                {metaFields}
                {careUnit}
                {SECTIONS[activeFormat].map((section) => (
                  <NoteSection
                    key={`${activeFormat}-${section.key}`}
                    id={`${activeFormat}-${section.key}`}
                    label={section.label}
                    placeholder={section.placeholder}
                    value={sections[section.key] ?? ''}
                    readOnly={locked}
                    ghost={ghostShown}
                    onDiscardGhost={ghostCancel}
                    onText={onSectionText[section.key]!}
                    phrases={phrases}
                  />
                ))}
                {wordCount}
                {aidButtons}
                {bottom}
              </Stack>
            </Card>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <Stack gap="md">
              {side}
              {traineePanel}
              {record && str(record.signed_at) && <CloseoutSlot sessionId={record.id} signedAt={str(record.signed_at)} />}
              {record && <SourceTranscripts patientId={patientId} sessionId={record.id} signedAt={str(record.signed_at) || null} />}
            </Stack>
          </Grid.Col>
        </Grid>
      </Stack>
      {amendDialog}
      {dictateModal}
    </Container>
  );
}
