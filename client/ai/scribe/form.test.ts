import { describe, expect, it } from 'vitest';
import { EMPTY_FORM, generateBody, generateProblem, newClientBody, provisionalDiagnosis, sessionNoteBody } from './form';

const sections = {
  documentation: '**Subjective:** Slept 5 hours \u2014 tired.\nObjective: Flat affect.\nAssessment: Low mood.\nPlan: Sleep log.',
  clinicalThinking: 'Sleep loss drives mood.',
  diagnosis: 'Primary diagnosis: F32.1 Major depressive disorder. Rule out F41.1; F32.1 again.',
  supervision: 'Ask about early waking.',
};

describe('the note saved to the chart', () => {
  it('files a SOAP draft into its four fields with codes, feedback and the workspace snapshot', () => {
    const body = sessionNoteBody({
      sessionType: 'ongoing',
      form: { ...EMPTY_FORM, sessionNotes: 'notes' },
      sections,
      generated: sections,
      date: '2026-03-04',
      template: null,
    });
    expect(body).toMatchObject({
      session_date: '2026-03-04',
      note_format: 'SOAP',
      subjective: 'Slept 5 hours  -  tired.',
      objective: 'Flat affect.',
      plan: 'Sleep log.',
      icd10_codes: 'F32.1, F41.1',
      ai_feedback: 'Ask about early waking.',
      treatment_plan: 'Sleep loss drives mood.',
    });
    expect(body).not.toHaveProperty('full_note');
    const notes = JSON.parse(body.notes_json as string);
    expect(notes.SOAP.assessment).toBe('Low mood.');
    expect(notes.WORKSPACE).toMatchObject({
      sessionType: 'ongoing',
      generatedNoteFormat: 'SOAP',
      inputSnapshot: { sessionNotes: 'notes' },
      customTemplate: null,
    });
  });

  it('saves an intake as INTAKE with the treatment goal as its plan, and keeps the whole note for a custom template', () => {
    const template = { id: 3, name: 'Agency', base_format: 'SOAP' };
    const body = sessionNoteBody({
      sessionType: 'intake',
      form: { ...EMPTY_FORM, treatmentGoal: 'Sleep 7 hours.' },
      sections,
      generated: sections,
      date: '2026-03-04',
      template,
    });
    expect(body).toMatchObject({ note_format: 'INTAKE', objective: 'Sleep loss drives mood.', plan: 'Sleep 7 hours.' });
    expect(body.full_note).toContain('Plan: Sleep log.');
  });

  it.each([
    [
      'a named primary diagnosis',
      'Primary diagnosis (provisional): F32.1 Major depressive disorder. More.',
      'Provisional primary: F32.1 Major depressive disorder',
    ],
    ['a code and what follows', 'Consider F41.1 generalized anxiety.', 'Provisional primary: F41.1 generalized anxiety.'],
    ['only prose', 'Adjustment concerns are likely. Monitor.', 'Provisional primary: Adjustment concerns are likely.'],
    ['nothing', '', ''],
  ])('a new chart’s diagnosis from %s', (_name, text, diagnosis) => {
    expect(provisionalDiagnosis(text)).toBe(diagnosis);
  });

  it('names a new chart from the form, or "Client-" and the time’s last six digits', () => {
    const body = newClientBody(
      { ...EMPTY_FORM, newClientFirstName: 'Ana', newClientLastName: 'Diaz', presentingProblem: 'Panic.' },
      sections,
      '',
      1700000123456,
    );
    expect(body).toMatchObject({ client_id: 'Client-123456', display_name: 'Ana Diaz', presenting_concerns: 'Presenting problem: Panic.' });
    expect(newClientBody(EMPTY_FORM, {}, ' C-9 ').client_id).toBe('C-9');
  });
});

describe('before generating', () => {
  it.each([
    ['intake', { presentingProblem: '' }, 'Please enter at least a presenting problem.'],
    ['process', { processNote: ' ' }, 'Please write the process note you want Nuvo to sort into a progress-note draft.'],
    ['ongoing', {}, 'Please enter at least a presenting problem or session notes.'],
    ['ongoing', { presentingProblem: 'Grief.' }, null],
  ] as const)('%s with %j', (type, fields, problem) => {
    expect(generateProblem(type, { ...EMPTY_FORM, ...fields })).toBe(problem);
  });

  it('sends a process note as an ongoing session’s notes', () => {
    expect(generateBody('process', { ...EMPTY_FORM, processNote: 'I felt pulled in.', sessionNotes: 'x' }, 5)).toMatchObject({
      sessionType: 'ongoing',
      sessionNotes: 'I felt pulled in.',
      patientId: 5,
      customTemplateId: null,
    });
  });
});
