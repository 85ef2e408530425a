import {
  Alert,
  Anchor,
  Badge,
  Button,
  Card,
  Container,
  Grid,
  Group,
  Loader,
  SegmentedControl,
  Select,
  Stack,
  Tabs,
  Text,
  TextInput,
  Title,
} from '@mantine/core';
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { downloadAuthenticated, downloadBytes } from '../../core/lib/download';
import { ServiceText } from '../../core/ui/ServiceText';
import { LogSessionToHours } from '../../training/hours/LogSessionToHours';
import { mergeDictation, styleCaptures } from './aids.logic';
import { saveSession, sendStyleCapture, setSharing, suggestCodes, useSmartPhrases } from './api';
import { DictateModal } from './DictateModal';
import { exportFileName, notePdf } from './exports';
import {
  addCode,
  buildPayload,
  countWords,
  CPT_LABELS,
  DURATIONS,
  FORMATS,
  formatLabel,
  canAmend,
  scanText,
  SECTIONS,
  suggestCpt,
  patientContext,
  type NoteFormat,
  type NoteMeta,
  type Sections,
} from './note.logic';
import { appendPlanLine } from './enrich.logic';
import { EnrichPanel } from './EnrichPanel';
import { AidButtons, AnalysisPanel, CheckPanel, PlanPanel, useNoteAids, type NoteAids, type SideTab } from './NoteAids';
import { NoteInstruments } from './NoteInstruments';
import { NoteSection, WordCount } from './NoteSection';
import { AmendmentDialog, AmendmentList, LockBanner } from './NoteStates';
import { CareUnitPanel } from './CareUnitPanel';
import { CloseoutSlot } from './CloseoutSlot';
import { SourceTranscripts } from './SourceTranscripts';
import { TraineeChecklist } from './TraineeChecklist';
import { ehrNameOf, supervisionItem } from './trainee.logic';
import { RiskPanel } from './RiskPanel';
import type { CodeSuggestion, SessionRecord } from './types';
import { useNoteEditor } from './useNoteEditor';
import { useGhostText, useRiskScan } from './useLiveAids';
import { useSignConfirm } from './signConfirm';

const str = (value: unknown) => (typeof value === 'string' ? value : '');

interface SidePanelProps {
  locked: boolean;
  icd10: string;
  cptEmpty: boolean;
  patientId: number;
  sessionId: number | null;
  noteText: () => { noteText: string; clientType: string; durationMinutes: number; noteFormat: string };
  setMeta: (change: Partial<NoteMeta>) => void;
  aids: NoteAids;
  onAddToPlan: (line: string) => void;
}

/** Codes suggested from the note and the in-note instruments, beside the editor. */
const SidePanel = memo(function SidePanel({
  locked,
  icd10,
  cptEmpty,
  patientId,
  sessionId,
  noteText,
  setMeta,
  aids,
  onAddToPlan,
}: SidePanelProps) {
  const [codes, setCodes] = useState<{ busy: boolean; result: CodeSuggestion | null; error: string | null }>({
    busy: false,
    result: null,
    error: null,
  });
  const suggestFromNote = async () => {
    setCodes({ busy: true, result: null, error: null });
    try {
      setCodes({ busy: false, result: await suggestCodes(noteText()), error: null });
    } catch (e) {
      setCodes({ busy: false, result: null, error: e instanceof Error ? e.message : translate('Could not suggest codes') });
    }
  };
  return (
    <Card withBorder radius="md" padding="md">
      <Tabs value={aids.tab} onChange={(value) => value && aids.setTab(value as SideTab)}>
        <Tabs.List>
          <Tabs.Tab value="analysis">{translate('AI Analysis')}</Tabs.Tab>
          <Tabs.Tab value="plan">{translate('Plan')}</Tabs.Tab>
          <Tabs.Tab value="check">{translate('Check')}</Tabs.Tab>
          {sessionId !== null && <Tabs.Tab value="enrich">{translate('Enrich')}</Tabs.Tab>}
          <Tabs.Tab value="codes">{translate('Codes')}</Tabs.Tab>
          <Tabs.Tab value="assessments">{translate('Assessments')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="analysis" pt="sm">
          <AnalysisPanel state={aids.analysis} />
        </Tabs.Panel>
        <Tabs.Panel value="plan" pt="sm">
          <PlanPanel state={aids.plan} />
        </Tabs.Panel>
        <Tabs.Panel value="check" pt="sm">
          <CheckPanel check={aids.check} />
        </Tabs.Panel>
        {sessionId !== null && (
          <Tabs.Panel value="enrich" pt="sm">
            <EnrichPanel sessionId={sessionId} locked={locked} onAddToPlan={locked ? undefined : onAddToPlan} />
          </Tabs.Panel>
        )}
        <Tabs.Panel value="codes" pt="sm">
          {locked ? (
            <Text size="sm" c="dimmed">
              {icd10 ? `ICD-10: ${icd10}` : translate('No diagnosis codes on this note.')}
            </Text>
          ) : (
            <Stack gap="xs">
              <Button size="xs" variant="light" onClick={() => void suggestFromNote()} loading={codes.busy}>
                {translate('Suggest from note')}
              </Button>
              {codes.error && (
                <Text size="sm" c="red">
                  {codes.error}
                </Text>
              )}
              {codes.result && (
                <>
                  <Text size="xs" c="dimmed">
                    {codes.result.source === 'ai'
                      ? translate('Nuvo suggested these from your note — tap to add, review before signing:')
                      : translate('Suggested from note keywords — review before signing:')}
                  </Text>
                  {(codes.result.icd10 ?? []).length === 0 && (
                    <Text size="sm" c="dimmed">
                      {translate('No codes suggested.')}
                    </Text>
                  )}
                  {(codes.result.icd10 ?? []).map((code) => (
                    <Button
                      key={code.code}
                      size="xs"
                      variant="default"
                      justify="flex-start"
                      onClick={() => setMeta({ icd10_codes: addCode(icd10, code.code) })}
                      title={code.rationale}
                    >
                      <Badge size="sm" mr={6}>
                        <ServiceText>{code.code}</ServiceText>
                      </Badge>
                      <ServiceText>{code.label}</ServiceText>
                    </Button>
                  ))}
                  {codes.result.cpt_code && cptEmpty && (
                    <Button size="xs" variant="subtle" onClick={() => setMeta({ cpt_code: codes.result?.cpt_code ?? '' })}>
                      {translate('Use CPT {code}', { code: codes.result.cpt_code })}
                    </Button>
                  )}
                </>
              )}
            </Stack>
          )}
        </Tabs.Panel>
        <Tabs.Panel value="assessments" pt="sm">
          <NoteInstruments patientId={patientId} sessionId={sessionId} />
        </Tabs.Panel>
      </Tabs>
    </Card>
  );
});

/** The desktop note editor: five formats, live aids, signing, amendments and exports. */
export function DesktopNote({ patientId, sessionId }: { patientId: number; sessionId: number | null }) {
  const editor = useNoteEditor({ patientId, sessionId, surface: 'session-note-desktop', formats: FORMATS });
  const { therapist, patient, record, notes, activeFormat, meta, locked, state, intake, workspace, relational, caseType } = editor;
  const { setSection, setMeta, setRecord, chooseFormat, replaceFormat, editNotes, confirmed, restore, discard, stashOffer, amend } = editor;
  const navigate = useNavigate();
  const [busy, setBusy] = useState<'save' | 'sign' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [amending, setAmending] = useState(false);
  const [signedNow, setSignedNow] = useState<SessionRecord | null>(null);

  const sections = notes[activeFormat];
  // A keystroke redraws only its own field. Everything else on the page is memoized on values that
  // typing does not change, and what does follow the text (word count, risk scan) reads a deferred
  // copy, so a long note is not re-joined and re-counted ahead of the next key.
  const settled = useDeferredValue(sections);
  const text = useMemo(() => scanText(settled), [settled]);
  const words = useMemo(() => countWords(settled), [settled]);
  const risk = useRiskScan(text, patientId, editor.ready && !locked && !str(record?.signed_at));
  const { confirmSign, dialogs: signDialog } = useSignConfirm(patientId);
  // Read when signing, so the memoized footer does not redraw on every keystroke.
  const signText = useRef(text);
  signText.current = text;
  const completionOn = therapist?.ai_autocomplete_enabled !== false;
  const ghost = useGhostText(completionOn && !locked);
  const name = str(patient?.display_name) || str(patient?.client_id);
  const phrases = useSmartPhrases(!locked).data;
  const suggested = suggestCpt({ intake, caseType, duration: meta.duration_minutes });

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
  const addToPlan = useCallback(
    (line: string) => {
      const { sections: shown, format } = current.current;
      const next = appendPlanLine(shown, format, line);
      setSection(format, next.key, next.text);
    },
    [setSection],
  );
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
  const traineePart = useRef(editor.traineePart);
  traineePart.current = editor.traineePart;
  const generated = useRef({ analysis: '', plan: '' });
  generated.current = { analysis: aids.analysis.text, plan: aids.plan.text };

  const save = useCallback(
    async (sign: boolean) => {
      if (locked || busy) return;
      setBusy(sign ? 'sign' : 'save');
      setError(null);
      try {
        const now = current.current;
        const stamp = new Date().toISOString();
        const payload = buildPayload({
          notes: now.notes,
          activeFormat: now.format,
          intake: now.intake,
          workspace,
          meta: now.meta,
          relational,
          // A new note's analysis and plan are stored with it; a saved note's were stored when written.
          aiFeedback: generated.current.analysis.trim() ? generated.current.analysis : undefined,
          treatmentPlan: generated.current.plan.trim() ? generated.current.plan : undefined,
          sign: sign ? stamp : null,
          trainee: traineePart.current(stamp),
        });
        const saved = await saveSession(patientId, record?.id ?? null, payload, sign);
        confirmed(saved);
        if (dictated.current) {
          for (const capture of styleCaptures(dictated.current[now.format], now.sections, saved.id)) sendStyleCapture(capture);
          dictated.current = null;
        }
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
    [locked, busy, workspace, relational, confirmed, patientId, record, navigate],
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

  const exportPdf = useCallback(async () => {
    setNotice(null);
    const now = current.current;
    try {
      const pdf = await notePdf({
        patientName: name,
        clinicianName: str(therapist?.full_name),
        date: now.meta.session_date,
        format: now.format,
        duration: now.meta.duration_minutes,
        sections: now.sections,
        icd10: now.meta.icd10_codes,
        cpt: now.meta.cpt_code,
        amendments: record?.amendments ?? [],
      });
      downloadBytes(exportFileName(name, now.meta.session_date, 'pdf'), pdf.bytes, 'application/pdf');
      if (pdf.missingCharacters.length)
        setNotice(translate('Some characters could not be drawn in the PDF; the text export keeps every character.'));
    } catch (e) {
      setError(
        translate('Failed to export session note: {message}', {
          message: e instanceof Error && e.message ? e.message : translate('Unknown error'),
        }),
      );
    }
  }, [name, therapist, record]);

  const exportText = useCallback(async () => {
    if (!record) return;
    const failure = await downloadAuthenticated(
      `/patients/${patientId}/sessions/export?session_id=${record.id}`,
      exportFileName(name, current.current.meta.session_date, 'txt'),
      translate('Unknown error'),
    );
    if (failure) setError(translate('Failed to export session note: {message}', { message: failure }));
  }, [record, patientId, name]);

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
      <>
        <Group justify="space-between" align="flex-end">
          <div>
            <Anchor component={Link} to={`/patients/${patientId}`} size="sm">
              ← {translate('Back to chart')}
            </Anchor>
            <Title order={2}>{loadError && !patient ? translate('Error loading patient') : <ServiceText>{name}</ServiceText>}</Title>
            <Text c="dimmed" size="sm">
              {record ? translate('Session note') : translate('New session note')}
              {intake ? ` · ${translate('Intake')}` : ''}
            </Text>
          </div>
          <SegmentedControl
            value={activeFormat}
            onChange={(value) => chooseFormat(value as NoteFormat)}
            data={FORMATS.map((format) => ({ value: format, label: formatLabel(format) }))}
            disabled={locked}
            data-testid="format-switch"
          />
        </Group>

        {loadError && (
          <Alert color="red" variant="light" role="alert">
            {loadError}
          </Alert>
        )}

        {stashOffer && (
          <Alert color="blue" variant="light" title={translate('Unsaved note recovered')} data-testid="stash-offer">
            <Group justify="space-between">
              <Text size="sm">
                {translate('You have unsaved edits from {date}.', { date: formatInstant(new Date(stashOffer.ts).toISOString()) })}
              </Text>
              <Group gap="xs">
                <Button size="xs" onClick={restore}>
                  {translate('Restore')}
                </Button>
                <Button size="xs" variant="default" onClick={discard}>
                  {translate('Discard')}
                </Button>
              </Group>
            </Group>
          </Alert>
        )}

        <LockBanner state={state} record={record} onAmend={openAmend} />
        {signedNow && traineeLike && (
          <LogSessionToHours
            session={{
              clientId: patientId,
              sessionId: signedNow.id,
              date: meta.session_date,
              minutes: meta.duration_minutes,
              relational,
            }}
          />
        )}
      </>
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
      <>
        <Group grow align="flex-start">
          <TextInput
            type="date"
            label={translate('Session date')}
            value={meta.session_date}
            readOnly={locked}
            onChange={(e) => setMeta({ session_date: e.currentTarget.value })}
          />
          <Select
            label={translate('Duration')}
            data={DURATIONS.map((n) => ({ value: String(n), label: translate('{n} min', { n }) }))}
            value={String(meta.duration_minutes)}
            onChange={(value) => value && setMeta({ duration_minutes: Number(value) })}
            readOnly={locked}
            allowDeselect={false}
          />
          <div>
            <TextInput
              label={translate('CPT code')}
              placeholder={translate('Suggest {code}', { code: suggested })}
              value={meta.cpt_code}
              readOnly={locked}
              onChange={(e) => setMeta({ cpt_code: e.currentTarget.value.toUpperCase().slice(0, 5) })}
              data-testid="cpt-code"
            />
            {cptLabel ? (
              <Text size="xs" c="dimmed" mt={4}>
                {translate(cptLabel)}
              </Text>
            ) : !meta.cpt_code.trim() && !locked ? (
              <Button size="compact-xs" variant="subtle" mt={4} onClick={() => setMeta({ cpt_code: suggested })}>
                {translate('Suggest {code}', { code: suggested })}
              </Button>
            ) : null}
          </div>
        </Group>
        <TextInput
          label={translate('ICD-10 codes')}
          value={meta.icd10_codes}
          readOnly={locked}
          onChange={(e) => setMeta({ icd10_codes: e.currentTarget.value })}
          data-testid="icd10-codes"
        />
      </>
    ),
    [meta.session_date, meta.duration_minutes, meta.cpt_code, meta.icd10_codes, locked, setMeta, suggested, cptLabel],
  );

  const wordCount = useMemo(() => <WordCount words={words} format={activeFormat} locked={locked} />, [words, activeFormat, locked]);

  const bottom = useMemo(
    () => (
      <>
        {!locked && (
          <RiskPanel
            risks={risk.risks}
            scanning={risk.scanning}
            onDismiss={risk.dismiss}
            patientId={patientId}
            showTools={record === null}
          />
        )}
        {error && (
          <Alert color="red" variant="light" role="alert" data-testid="editor-error">
            {error}
          </Alert>
        )}
        {notice && (
          <Alert color="yellow" variant="light">
            {notice}
          </Alert>
        )}
        <Group justify="space-between">
          <Group gap="xs">
            {!locked && (
              <>
                <Button variant="default" onClick={() => void save(false)} loading={busy === 'save'} disabled={busy !== null}>
                  {translate('Save Draft')}
                </Button>
                <Button
                  onClick={async () => {
                    if (await confirmSign(signText.current, risk.risks)) void save(true);
                  }}
                  loading={busy === 'sign'}
                  disabled={busy !== null}
                >
                  {translate('Sign & Lock')}
                </Button>
              </>
            )}
            {sharingOn && record && (
              <Button
                variant="subtle"
                onClick={async () => {
                  try {
                    const answer = await setSharing(patientId, record.id, !record.client_visible);
                    setRecord({ ...record, client_visible: answer.client_visible });
                  } catch (e) {
                    setError(e instanceof Error ? e.message : translate('Could not update sharing'));
                  }
                }}
              >
                {record.client_visible ? translate('✓ Shared with client') : translate('Share with client')}
              </Button>
            )}
          </Group>
          <Group gap="xs">
            <Button variant="light" onClick={() => void exportPdf()}>
              {translate('Export PDF')}
            </Button>
            <Button
              variant="light"
              onClick={() => void exportText()}
              disabled={!record}
              title={record ? undefined : translate('Save the note first.')}
            >
              {translate('Export text')}
            </Button>
          </Group>
        </Group>
        <AmendmentList amendments={record?.amendments ?? []} />
      </>
    ),
    [
      locked,
      confirmSign,
      risk.risks,
      risk.scanning,
      risk.dismiss,
      patientId,
      record,
      error,
      notice,
      save,
      busy,
      sharingOn,
      setRecord,
      exportPdf,
      exportText,
    ],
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

  const openDictation = useCallback(() => setDictating(true), []);
  const aidButtons = useMemo(
    () => <AidButtons aids={aids} locked={locked} format={activeFormat} onDictate={openDictation} />,
    [aids, locked, activeFormat, openDictation],
  );
  const patientText = useCallback(() => patientContext((patient ?? {}) as Record<string, unknown>), [patient]);
  const dictateModal = useMemo(
    () => (
      <DictateModal
        opened={dictating && !locked}
        onClose={() => setDictating(false)}
        patientContext={patientText}
        caseType={caseType}
        members={meta.present_member_ids}
        onApply={applyDictation}
      />
    ),
    [dictating, locked, patientText, caseType, meta.present_member_ids, applyDictation],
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
