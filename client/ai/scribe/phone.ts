import { generateDraft, saveSessionNote } from './api';
import { cleanSection, type Sections } from './note.logic';

/** A phone draft in the note's four fields: intakes lead with their biopsychosocial. */
export function phoneNote(sections: Sections) {
  const get = (key: keyof Sections) => cleanSection(sections[key] ?? '');
  return {
    subjective: get('documentation') || get('intakeNote'),
    objective: get('clinicalThinking'),
    assessment: get('diagnosis'),
    plan: [get('treatmentRec'), get('supervision')].filter(Boolean).join('\n\n'),
    ai_feedback: get('supervision'),
  };
}

export async function draftFromTranscript(kind: 'ongoing' | 'intake', transcript: string, caseType: string, patientId: number | null) {
  const { sections } = await generateDraft({
    sessionType: kind,
    presentingProblem: kind === 'intake' ? transcript : '',
    sessionNotes: kind === 'intake' ? '' : transcript,
    caseType,
    noteFormat: 'SOAP',
    therapeuticOrientation: 'Integrative / Other',
    verbosity: 'standard',
    patientId,
  });
  return phoneNote(sections);
}

export function savePhoneNote(patientId: number, kind: 'ongoing' | 'intake' | 'soap', note: ReturnType<typeof phoneNote>, date: string) {
  const fields = { subjective: note.subjective, objective: note.objective, assessment: note.assessment, plan: note.plan };
  const format = kind === 'intake' ? 'INTAKE' : 'SOAP';
  return saveSessionNote(patientId, {
    session_date: date,
    note_format: format,
    ...fields,
    ai_feedback: note.ai_feedback,
    notes_json: JSON.stringify({ [format]: fields }),
  });
}
