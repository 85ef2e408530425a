import { Alert, Anchor, Badge, Button, Card, Group, Loader, SegmentedControl, Select, Stack, Text, TextInput, Title } from '@mantine/core';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { newOutboxId } from '../../core/lib/outbox';
import { APP_RESUMED_EVENT } from '../../core/lib/useOutbox';
import { ServiceText } from '../../core/ui/ServiceText';
import { saveSession, useSmartPhrases } from './api';
import { DictateModal } from './DictateModal';
import { EnrichPanel } from './EnrichPanel';
import { NoteSection, WordCount } from './NoteSection';
import { RiskPanel } from './RiskPanel';
import {
  canAmend,
  DURATIONS,
  formatLabel,
  formatsOffered,
  openRecord,
  patientContext,
  PHONE_FORMATS,
  SECTIONS,
  type NoteFormat,
} from './note.logic';
import { AmendmentDialog, AmendmentList, LockBanner } from './NoteStates';
import { NOTE_DELIVERED_EVENT, openNoteOutbox, OUTBOX_KIND, savePhoneDraft, type DeliveredDetail } from './phoneSave';
import { useNoteEditor } from './useNoteEditor';
import { CareUnitPanel } from './CareUnitPanel';
import { CloseoutSlot } from './CloseoutSlot';
import { SourceTranscripts } from './SourceTranscripts';
import { TraineeChecklist } from './TraineeChecklist';
import { ehrNameOf, supervisionItem } from './trainee.logic';

const str = (value: unknown) => (typeof value === 'string' ? value : '');

/** The compact editor for phones: three formats, the same save and sign, and saves that wait offline. */
export function PhoneNote({ patientId, sessionId: routeSessionId }: { patientId: number; sessionId: number | null }) {
  const [sessionId, setSessionId] = useState(routeSessionId);
  const editor = useNoteEditor({ patientId, sessionId: routeSessionId, surface: 'session-note', formats: PHONE_FORMATS });
  const phrases = useSmartPhrases(!editor.locked).data;
  const { therapist, patient, record, notes, activeFormat, meta, locked, state } = editor;
  const navigate = useNavigate();
  const outbox = useMemo(() => openNoteOutbox(therapist?.id), [therapist?.id]);
  // One key per note being written: a queued copy and a later save can never both create it.
  // Chosen once: the outbox is parsed from storage, so it is not read again on every keystroke.
  const [key] = useState(
    () => outbox.pending().find((item) => item.kind === OUTBOX_KIND && item.meta.stashKey === editor.stashKey)?.id ?? newOutboxId(),
  );
  const [busy, setBusy] = useState<'save' | 'sign' | null>(null);
  const [message, setMessage] = useState<{ tone: 'ok' | 'error' | 'offline'; text: string } | null>(null);
  const [amending, setAmending] = useState(false);
  const [queued, setQueued] = useState(() => outbox.pending().filter((item) => item.kind === OUTBOX_KIND).length);

  // The same aids as the desktop editor's sections: completion, the risk scan, dictation and,
  // once the note is saved, enrichment.
  const { words, risk, ghost, setSection, dictating, setDictating, applyDictation, captureStyle, addToPlan } = editor;
  const { confirmSigning, signDialog } = editor;

  const replay = useCallback(async () => {
    await outbox.replay();
    setQueued(outbox.pending().filter((item) => item.kind === OUTBOX_KIND).length);
  }, [outbox]);

  useEffect(() => {
    void replay();
    const trigger = () => void replay();
    const delivered = (event: Event) => {
      const detail = (event as CustomEvent<DeliveredDetail>).detail;
      if (detail?.stashKey === editor.stashKey && sessionId === null) setSessionId(detail.sessionId);
    };
    window.addEventListener('online', trigger);
    window.addEventListener(APP_RESUMED_EVENT, trigger);
    window.addEventListener(NOTE_DELIVERED_EVENT, delivered);
    return () => {
      window.removeEventListener('online', trigger);
      window.removeEventListener(APP_RESUMED_EVENT, trigger);
      window.removeEventListener(NOTE_DELIVERED_EVENT, delivered);
    };
  }, [replay, editor.stashKey, sessionId]);

  const saveDraft = async () => {
    setBusy('save');
    setMessage(null);
    const result = await savePhoneDraft({
      outbox,
      key,
      patientId,
      sessionId,
      payload: editor.payload(false),
      stashKey: editor.stashKey,
    });
    setBusy(null);
    if (result.kind === 'saved') {
      captureStyle(result.record.id, activeFormat, notes[activeFormat]);
      editor.confirmed(result.record);
      setSessionId(result.record.id);
      setMessage({ tone: 'ok', text: translate('Draft saved.') });
    } else if (result.kind === 'queued') {
      editor.stashNow();
      setQueued(outbox.pending().filter((item) => item.kind === OUTBOX_KIND).length);
      setMessage({ tone: 'offline', text: translate('Saved offline. It will be sent when you are back online.') });
    } else setMessage({ tone: 'error', text: result.message });
  };

  const sign = async () => {
    if (!(await confirmSigning())) return;
    setBusy('sign');
    setMessage(null);
    try {
      const saved = await saveSession(patientId, sessionId, editor.payload(true), true);
      outbox.discard(key);
      captureStyle(saved.id, activeFormat, notes[activeFormat]);
      editor.confirmed(saved);
      setSessionId(saved.id);
      if (routeSessionId === null) void navigate(`/m/clients/${patientId}/session/${saved.id}`, { replace: true });
    } catch (e) {
      setMessage({ tone: 'error', text: e instanceof Error ? e.message : translate('Sign failed') });
    } finally {
      setBusy(null);
    }
  };

  if (editor.load.isPending) {
    return (
      <Group p="md">
        <Loader size="sm" />
        <Text>{translate('Loading note...')}</Text>
      </Group>
    );
  }
  const loadError = editor.load.data?.error ?? null;
  const { name, suggested } = editor;

  return (
    <Stack gap="sm" p="md" pb={120} maw={640} mx="auto">
      {signDialog}
      <Anchor component={Link} to={`/m/clients/${patientId}`} size="sm">
        ← {translate('Back')}
      </Anchor>
      <Title order={3}>{loadError && !patient ? translate('Error loading patient') : <ServiceText>{name}</ServiceText>}</Title>
      {loadError && (
        <Alert color="red" variant="light" role="alert">
          {loadError}
        </Alert>
      )}
      {queued > 0 && (
        <Badge color="yellow" variant="light" data-testid="queued-notes">
          {translate('{n} note(s) waiting to sync', { n: queued })}
        </Badge>
      )}
      {editor.stashOffer && (
        <Alert color="blue" variant="light" title={translate('Unsaved note recovered')} data-testid="stash-offer">
          <Text size="sm">
            {translate('You have unsaved edits from {date}.', { date: formatInstant(new Date(editor.stashOffer.ts).toISOString()) })}
          </Text>
          <Group gap="xs" mt="xs">
            <Button size="xs" onClick={editor.restore}>
              {translate('Restore')}
            </Button>
            <Button size="xs" variant="default" onClick={editor.discard}>
              {translate('Discard')}
            </Button>
          </Group>
        </Alert>
      )}
      <LockBanner state={state} record={record} onAmend={() => setAmending(true)} />
      <SegmentedControl
        fullWidth
        value={activeFormat}
        onChange={(value) => void editor.chooseFormat(value as NoteFormat)}
        data={formatsOffered(PHONE_FORMATS, record ? openRecord(record).activeFormat : null).map((format) => ({
          value: format,
          label: formatLabel(format),
        }))}
        disabled={locked}
      />
      <Group grow>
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
      </Group>
      <Group grow>
        <TextInput
          label={translate('CPT code')}
          placeholder={translate('Suggest {code}', { code: suggested })}
          value={meta.cpt_code}
          readOnly={locked}
          onChange={(e) => editor.setMeta({ cpt_code: e.currentTarget.value.toUpperCase().slice(0, 5) })}
        />
        <TextInput
          label={translate('ICD-10 codes')}
          value={meta.icd10_codes}
          readOnly={locked}
          onChange={(e) => editor.setMeta({ icd10_codes: e.currentTarget.value })}
        />
      </Group>
      {editor.relational && editor.members.length > 0 && (
        <CareUnitPanel
          members={editor.members}
          present={meta.present_member_ids}
          speakerMap={meta.speaker_map}
          modality={meta.relational_modality}
          locked={locked}
          compact
          onChange={editor.setMeta}
        />
      )}
      {SECTIONS[activeFormat].map((section) => (
        <NoteSection
          key={`${activeFormat}-${section.key}`}
          id={`${activeFormat}-${section.key}`}
          label={section.label}
          placeholder={section.short}
          value={notes[activeFormat][section.key] ?? ''}
          readOnly={locked}
          ghost={ghost.ghost}
          onDiscardGhost={ghost.cancel}
          onText={(value, element, picking) => {
            setSection(activeFormat, section.key, value);
            if (picking) ghost.cancel();
            else ghost.changed(`${activeFormat}-${section.key}`, translate(section.label), element);
          }}
          minRows={3}
          phrases={phrases}
        />
      ))}
      <WordCount words={words} format={activeFormat} locked={locked} />
      {!locked && (
        <>
          <Button variant="light" onClick={() => setDictating(true)}>
            {translate('Dictate')}
          </Button>
          <RiskPanel
            risks={risk.risks}
            scanning={risk.scanning}
            onDismiss={risk.dismiss}
            patientId={patientId}
            showTools={record === null}
          />
        </>
      )}
      {message && (
        <Alert
          color={message.tone === 'error' ? 'red' : message.tone === 'offline' ? 'yellow' : 'teal'}
          variant="light"
          role="status"
          data-testid="phone-message"
        >
          {message.text}
        </Alert>
      )}
      {!locked && (
        <Group grow>
          <Button variant="default" onClick={() => void saveDraft()} loading={busy === 'save'} disabled={busy !== null}>
            {translate('Save Draft')}
          </Button>
          <Button onClick={() => void sign()} loading={busy === 'sign'} disabled={busy !== null}>
            {translate('Sign & Lock')}
          </Button>
        </Group>
      )}
      {editor.trainee && (
        <TraineeChecklist
          checklist={editor.checklist}
          reflection={editor.reflection}
          ehrName={ehrNameOf(therapist as Record<string, unknown> | null, record)}
          locked={locked}
          onTick={editor.setChecklist}
          onReflection={editor.setReflection}
          item={() =>
            supervisionItem({
              clientName: name,
              reflection: editor.reflection,
              analysis: str(record?.ai_feedback),
              noteText: Object.values(notes[activeFormat])
                .filter((t) => t.trim())
                .join('\n\n'),
              patientId,
              sessionId,
              reviewTicked: editor.checklist.needs_supervision,
            })
          }
        />
      )}
      {record && (
        <Card withBorder radius="md" padding="sm">
          <EnrichPanel sessionId={record.id} locked={locked} onAddToPlan={locked ? undefined : addToPlan} />
        </Card>
      )}
      {record && str(record.signed_at) && <CloseoutSlot sessionId={record.id} signedAt={str(record.signed_at)} />}
      {record && <SourceTranscripts patientId={patientId} sessionId={record.id} signedAt={str(record.signed_at) || null} />}
      <AmendmentList amendments={record?.amendments ?? []} />
      <AmendmentDialog opened={amending && canAmend(state)} onClose={() => setAmending(false)} onSubmit={editor.amend} />
      <DictateModal
        opened={dictating && !locked}
        onClose={() => setDictating(false)}
        patientContext={() => patientContext((patient ?? {}) as Record<string, unknown>)}
        caseType={editor.caseType}
        members={meta.present_member_ids}
        onApply={applyDictation}
      />
    </Stack>
  );
}
