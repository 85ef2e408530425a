import { Button, Group, Loader, Select, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ONGOING_FIELDS } from './form';
import { speakerLabels } from './import.logic';
import { memberName, SPEAKERS } from '../../clinical/sessions';
import { mergeTelehealthNotes } from './telehealth.logic';
import { TelehealthNotesOffer } from './TelehealthNotesOffer';
import { fieldMakers } from './workspaceFields';
import { type WorkspaceState } from './useWorkspace';

/** An ongoing session's notes, with the telehealth call's notes offered in. */
export function OngoingNotes({ ws }: { ws: WorkspaceState }) {
  const { form, setForm, set, linkedPatientId, setNotice } = ws;
  const { formText } = fieldMakers(form, set);
  return (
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
  );
}

/** A process note and the ones already kept for this client. */
export function ProcessNotes({ ws }: { ws: WorkspaceState }) {
  const { form, set, linkedPatientId, processNotes, saveProcess } = ws;
  const { formText } = fieldMakers(form, set);
  return (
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
  );
}

/** The transcript, with its separated speakers named and mapped to the unit's charts. */
export function TranscriptBox({ ws }: { ws: WorkspaceState }) {
  const { transcript, setTranscript, speakers, speakerPicks, setSpeakerPicks, members, relabel } = ws;
  return (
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
  );
}
