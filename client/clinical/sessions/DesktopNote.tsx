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
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { downloadAuthenticated, downloadBytes } from '../../core/lib/download';
import { ServiceText } from '../../core/ui/ServiceText';
import { LogSessionToHours } from '../../training/hours/LogSessionToHours';
import { addAmendment, saveSession, setSharing, suggestCodes } from './api';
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
  type NoteFormat,
  type NoteMeta,
} from './note.logic';
import { NoteInstruments } from './NoteInstruments';
import { NoteSection } from './NoteSection';
import { AmendmentDialog, AmendmentList, LockBanner } from './NoteStates';
import { RiskPanel } from './RiskPanel';
import type { CodeSuggestion, SessionRecord } from './types';
import { useNoteEditor } from './useNoteEditor';
import { useGhostText, useRiskScan } from './useLiveAids';

const str = (value: unknown) => (typeof value === 'string' ? value : '');

interface SidePanelProps {
  locked: boolean;
  icd10: string;
  cptEmpty: boolean;
  patientId: number;
  sessionId: number | null;
  noteText: () => { noteText: string; clientType: string; durationMinutes: number; noteFormat: string };
  setMeta: (change: Partial<NoteMeta>) => void;
}

/** Codes suggested from the note and the in-note instruments, beside the editor. */
const SidePanel = memo(function SidePanel({ locked, icd10, cptEmpty, patientId, sessionId, noteText, setMeta }: SidePanelProps) {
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
      <Tabs defaultValue="codes">
        <Tabs.List>
          <Tabs.Tab value="codes">{translate('Codes')}</Tabs.Tab>
          <Tabs.Tab value="assessments">{translate('Assessments')}</Tabs.Tab>
        </Tabs.List>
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
  const { therapist, patient, record, notes, activeFormat, meta, locked, state } = editor;
  const navigate = useNavigate();
  const [busy, setBusy] = useState<'save' | 'sign' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [amending, setAmending] = useState(false);
  const [signedNow, setSignedNow] = useState<SessionRecord | null>(null);

  const sections = notes[activeFormat];
  const text = useMemo(() => scanText(sections), [sections]);
  const words = useMemo(() => countWords(sections), [sections]);
  const risk = useRiskScan(text, patientId, editor.ready && !locked && !str(record?.signed_at));
  const completionOn = therapist?.ai_autocomplete_enabled !== false;
  const ghost = useGhostText(completionOn && !locked);
  const name = str(patient?.display_name) || str(patient?.client_id);
  const suggested = suggestCpt({ intake: editor.intake, caseType: editor.caseType, duration: meta.duration_minutes });

  const save = useCallback(
    async (sign: boolean) => {
      if (locked || busy) return;
      setBusy(sign ? 'sign' : 'save');
      setError(null);
      try {
        const payload = buildPayload({
          notes,
          activeFormat,
          intake: editor.intake,
          workspace: editor.workspace,
          meta,
          relational: editor.relational,
          sign: sign ? new Date().toISOString() : null,
        });
        const saved = await saveSession(patientId, record?.id ?? null, payload, sign);
        editor.confirmed(saved);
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
    [locked, busy, notes, activeFormat, editor, meta, patientId, record, navigate],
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

  const exportPdf = async () => {
    setNotice(null);
    try {
      const pdf = await notePdf({
        patientName: name,
        clinicianName: str(therapist?.full_name),
        date: meta.session_date,
        format: activeFormat,
        duration: meta.duration_minutes,
        sections,
        icd10: meta.icd10_codes,
        cpt: meta.cpt_code,
        amendments: record?.amendments ?? [],
      });
      downloadBytes(exportFileName(name, meta.session_date, 'pdf'), pdf.bytes, 'application/pdf');
      if (pdf.missingCharacters.length)
        setNotice(translate('Some characters could not be drawn in the PDF; the text export keeps every character.'));
    } catch (e) {
      setError(
        translate('Failed to export session note: {message}', {
          message: e instanceof Error && e.message ? e.message : translate('Unknown error'),
        }),
      );
    }
  };

  const exportText = async () => {
    if (!record) return;
    const failure = await downloadAuthenticated(
      `/patients/${patientId}/sessions/export?session_id=${record.id}`,
      exportFileName(name, meta.session_date, 'txt'),
      translate('Unknown error'),
    );
    if (failure) setError(translate('Failed to export session note: {message}', { message: failure }));
  };

  // The side panel reads the note only when asked, so typing does not redraw it.
  const current = useRef({ sections, format: activeFormat, meta, intake: editor.intake, caseType: editor.caseType });
  current.current = { sections, format: activeFormat, meta, intake: editor.intake, caseType: editor.caseType };
  const noteText = useCallback(
    () => ({
      noteText: Object.values(current.current.sections).join('\n\n'),
      clientType: current.current.caseType,
      durationMinutes: current.current.meta.duration_minutes,
      noteFormat: current.current.intake ? 'INTAKE' : current.current.format,
    }),
    [],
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

  const loadError = editor.load.data?.error ?? (editor.load.error ? editor.load.error.message : null);
  const sharingOn = Boolean(therapist?.client_note_sharing_enabled) && record !== null;
  const traineeLike = therapist?.credential_type === 'trainee' || therapist?.credential_type === 'associate';
  const cptLabel = CPT_LABELS[meta.cpt_code.trim()];

  return (
    <Container size="xl" py="lg">
      <Stack gap="md">
        <Group justify="space-between" align="flex-end">
          <div>
            <Anchor component={Link} to={`/patients/${patientId}`} size="sm">
              ← {translate('Back to chart')}
            </Anchor>
            <Title order={2}>{loadError && !patient ? translate('Error loading patient') : <ServiceText>{name}</ServiceText>}</Title>
            <Text c="dimmed" size="sm">
              {record ? translate('Session note') : translate('New session note')}
              {editor.intake ? ` · ${translate('Intake')}` : ''}
            </Text>
          </div>
          <SegmentedControl
            value={activeFormat}
            onChange={(value) => editor.chooseFormat(value as NoteFormat)}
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

        {editor.stashOffer && (
          <Alert color="blue" variant="light" title={translate('Unsaved note recovered')} data-testid="stash-offer">
            <Group justify="space-between">
              <Text size="sm">
                {translate('You have unsaved edits from {date}.', { date: formatInstant(new Date(editor.stashOffer.ts).toISOString()) })}
              </Text>
              <Group gap="xs">
                <Button size="xs" onClick={editor.restore}>
                  {translate('Restore')}
                </Button>
                <Button size="xs" variant="default" onClick={editor.discard}>
                  {translate('Discard')}
                </Button>
              </Group>
            </Group>
          </Alert>
        )}

        <LockBanner state={state} record={record} onAmend={() => setAmending(true)} />
        {signedNow && traineeLike && (
          <LogSessionToHours
            session={{
              clientId: patientId,
              sessionId: signedNow.id,
              date: meta.session_date,
              minutes: meta.duration_minutes,
              relational: editor.relational,
            }}
          />
        )}

        <Grid gap="md">
          <Grid.Col span={{ base: 12, md: 8 }}>
            <Card withBorder radius="md" padding="lg">
              <Stack gap="md">
                <Group grow align="flex-start">
                  <TextInput
                    type="date"
                    label={translate('Session date')}
                    value={meta.session_date}
                    readOnly={locked}
                    onChange={(e) => editor.setMeta({ session_date: e.currentTarget.value })}
                  />
                  <Select
                    label={translate('Duration')}
                    data={DURATIONS.map((n) => ({ value: String(n), label: translate('{n} min', { n }) }))}
                    value={String(meta.duration_minutes)}
                    onChange={(value) => value && editor.setMeta({ duration_minutes: Number(value) })}
                    readOnly={locked}
                    allowDeselect={false}
                  />
                  <div>
                    <TextInput
                      label={translate('CPT code')}
                      placeholder={translate('Suggest {code}', { code: suggested })}
                      value={meta.cpt_code}
                      readOnly={locked}
                      onChange={(e) => editor.setMeta({ cpt_code: e.currentTarget.value.toUpperCase().slice(0, 5) })}
                      data-testid="cpt-code"
                    />
                    {cptLabel ? (
                      <Text size="xs" c="dimmed" mt={4}>
                        {translate(cptLabel)}
                      </Text>
                    ) : !meta.cpt_code.trim() && !locked ? (
                      <Button size="compact-xs" variant="subtle" mt={4} onClick={() => editor.setMeta({ cpt_code: suggested })}>
                        {translate('Suggest {code}', { code: suggested })}
                      </Button>
                    ) : null}
                  </div>
                </Group>
                <TextInput
                  label={translate('ICD-10 codes')}
                  value={meta.icd10_codes}
                  readOnly={locked}
                  onChange={(e) => editor.setMeta({ icd10_codes: e.currentTarget.value })}
                  data-testid="icd10-codes"
                />
                {SECTIONS[activeFormat].map((section) => (
                  <NoteSection
                    key={`${activeFormat}-${section.key}`}
                    id={`${activeFormat}-${section.key}`}
                    label={section.label}
                    placeholder={section.placeholder}
                    value={sections[section.key] ?? ''}
                    readOnly={locked}
                    ghost={ghost.ghost}
                    onDiscardGhost={ghost.cancel}
                    onText={(value, element) => {
                      editor.setSection(activeFormat, section.key, value);
                      ghost.changed(`${activeFormat}-${section.key}`, translate(section.label), element);
                    }}
                  />
                ))}
                <Text size="sm" c={words < 30 ? 'yellow.5' : 'dimmed'}>
                  {translate('{n} words across {format} fields', { n: words, format: formatLabel(activeFormat) })}
                  {words < 30 && !locked ? ` · ${translate('Add more detail for better results')}` : ''}
                </Text>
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
                        <Button onClick={() => void save(true)} loading={busy === 'sign'} disabled={busy !== null}>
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
                            editor.setRecord({ ...record, client_visible: answer.client_visible });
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
              </Stack>
            </Card>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 4 }}>
            <SidePanel
              locked={locked}
              icd10={meta.icd10_codes}
              cptEmpty={!meta.cpt_code.trim()}
              patientId={patientId}
              sessionId={record?.id ?? null}
              noteText={noteText}
              setMeta={editor.setMeta}
            />
          </Grid.Col>
        </Grid>
      </Stack>
      <AmendmentDialog
        opened={amending && canAmend(state)}
        onClose={() => setAmending(false)}
        onSubmit={async (body) => {
          if (!record) return;
          const amendment = await addAmendment(patientId, record.id, body);
          editor.setRecord({ ...record, amendments: [...(record.amendments ?? []), amendment] });
        }}
      />
    </Container>
  );
}
