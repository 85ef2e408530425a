import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import {
  createClient,
  deleteCloudDraft,
  saveProcessNote,
  saveSessionNote,
  saveTranscript,
  scribeKeys,
  updateClient,
  type Template,
} from './api';
import { removeLocalDraft } from './draft.logic';
import { newClientBody, sessionNoteBody } from './form';
import { speakerMapOf } from './import.logic';
import { sessionDate } from './note.logic';
import { retentionProblem, retentionStep, summaryOf } from './review.logic';
import { type WorkspaceDraftState } from './useWorkspaceDraft';

/** Saving the drafting desk's work: a process note alone, or the note with its chart, transcript and process note. */
export function useWorkspaceSave(
  d: WorkspaceDraftState,
  { members, template }: { members: Parameters<typeof speakerMapOf>[2]; template: Template | null },
) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const { therapist, key, form, sessionType, captureMode, retention, retentionReason, transcript, output, editable } = d;
  const { linkedPatientId, newClientId, setNotice, speakers, speakerPicks, savingNote, reset } = d;
  const timeZone = (therapist as { preferred_timezone?: string | null } | null)?.preferred_timezone ?? null;
  const [saving, setSaving] = useState(false);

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

  return { saving, saveProcess, saveToChart };
}
