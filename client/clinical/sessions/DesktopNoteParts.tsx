import { AfterSignSlot } from './CloseoutSlot';
import { Alert, Anchor, Button, Group, SegmentedControl, Select, Text, TextInput, Title } from '@mantine/core';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { setSharing } from './api';
import { DURATIONS, FORMATS, formatLabel, type LockState, type NoteFormat, type NoteMeta } from './note.logic';
import { AmendmentList, LockBanner } from './NoteStates';
import { RiskPanel } from './RiskPanel';
import type { NoteEditor } from './useNoteEditor';
import type { SessionRecord } from './types';

// The desktop editor's parts around the sections. The editor memoizes each on the values it shows,
// so a keystroke in a section redraws none of them.

interface HeaderProps {
  patientId: number;
  loadError: string | null;
  patient: NoteEditor['patient'];
  name: string;
  record: SessionRecord | null;
  intake: boolean;
  activeFormat: NoteFormat;
  chooseFormat: (format: NoteFormat) => void | Promise<void>;
  locked: boolean;
  stashOffer: NoteEditor['stashOffer'];
  restore: () => void;
  discard: () => void;
  state: LockState;
  openAmend: () => void;
  signedNow: SessionRecord | null;
  traineeLike: boolean;
  meta: Pick<NoteMeta, 'session_date' | 'duration_minutes'>;
  relational: boolean;
}

/** Back link, name, format switch, the load error, the stash offer and the lock banner. */
export function NoteHeader({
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
  meta,
  relational,
}: HeaderProps) {
  return (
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
          onChange={(value) => void chooseFormat(value as NoteFormat)}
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
        <AfterSignSlot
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
  );
}

interface MetaProps {
  meta: Pick<NoteMeta, 'session_date' | 'duration_minutes' | 'cpt_code' | 'icd10_codes'>;
  locked: boolean;
  setMeta: (change: Partial<NoteMeta>) => void;
  suggested: string;
  cptLabel: string | undefined;
}

/** Date, duration, CPT (with its suggestion) and ICD-10 codes. */
export function NoteMetaFields({ meta, locked, setMeta, suggested, cptLabel }: MetaProps) {
  return (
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
  );
}

interface ActionsProps {
  locked: boolean;
  risk: NoteEditor['risk'];
  patientId: number;
  record: SessionRecord | null;
  error: string | null;
  setError: (error: string | null) => void;
  notice: string | null;
  save: (sign: boolean) => Promise<void>;
  busy: 'save' | 'sign' | null;
  sharingOn: boolean;
  setRecord: (record: SessionRecord) => void;
  exportPdf: () => Promise<void>;
  exportText: () => Promise<void>;
  /** Asks before signing, showing any suicidal or homicidal finding of the scan; true to sign. */
  confirmSign: () => Promise<boolean>;
}

/** The risk scan, errors, save and sign, sharing, exports and the amendments below the note. */
export function NoteActions({
  locked,
  risk,
  patientId,
  record,
  error,
  setError,
  notice,
  save,
  busy,
  sharingOn,
  setRecord,
  exportPdf,
  exportText,
  confirmSign,
}: ActionsProps) {
  return (
    <>
      {!locked && (
        <RiskPanel risks={risk.risks} scanning={risk.scanning} onDismiss={risk.dismiss} patientId={patientId} showTools={record === null} />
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
                  if (await confirmSign()) void save(true);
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
          <Button
            variant="light"
            onClick={() => void exportPdf()}
            disabled={!record}
            title={record ? undefined : translate('Save the note first.')}
          >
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
  );
}
