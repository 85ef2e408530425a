import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import type { Seeder } from '../seed.js';
import { flatColumns, fullNote, NOTE_FORMATS, type NoteFormat } from './notes.js';
import { addPhrase } from './phrases.js';
import { addSession } from './store.js';
import { setSupervisor } from './queues.js';

type Sections = Record<string, string>;

/** One written note per format, each about a different week, as a real caseload would read. */
const NOTES: Record<NoteFormat, Sections> = {
  SOAP: {
    subjective:
      'Client reports sleeping about 6 hours a night, up from 4 last month. Described the week as "tiring but manageable". Used the 4-7-8 breathing twice before work meetings.',
    objective:
      'Arrived on time, casually dressed, good eye contact. Affect brighter than last session; speech normal rate.',
    assessment:
      'PHQ-9 today 11 (was 16 four weeks ago). Moderate depressive symptoms improving with behavioural activation. Denies SI.',
    plan: 'Continue weekly sessions. Add one scheduled walk on 3 days this week. Review the sleep diary on 12/18.',
  },
  BIRP: {
    subjective:
      'Client described two panic episodes on the train, each about 10 minutes, with chest tightness and urge to leave.',
    objective: 'Interoceptive exposure: 3 rounds of 30-second spinning; psychoeducation on the panic cycle.',
    assessment: 'Rated fear 70/100 at start, 35/100 after round 3. Said "it came down on its own".',
    plan: 'Daily interoceptive practice, 10 minutes. Ride one train stop with the breathing plan before next session.',
  },
  DAP: {
    subjective: 'Client discussed conflict with her manager and ruminating for hours after work. GAD-7 = 14.',
    assessment:
      'Worry is generalized and time-consuming; client engaged well with worry postponement and identified 3 triggers.',
    plan: 'Worry period 6:00-6:20 pm daily; log worries. Next session 2 weeks, 50 minutes.',
  },
  GIRP: {
    goals: 'Reduce drinking to no more than 2 drinks on 2 days a week (treatment plan goal 1).',
    intervention: 'Motivational interviewing; decisional balance; reviewed the drink log for the past 14 days.',
    response: 'Client drank on 5 of 14 days (down from 11). Ambivalent about the weekend; named the cost to his sleep.',
    plan: 'Keep the drink log; plan alcohol-free Saturday; follow up on the support-group list.',
  },
  DMH_SIR: {
    situation:
      'Client presented tearful after the anniversary of her brother’s death (3 years). Reports low appetite for 1 week.',
    interventions: 'Grief processing, validation, reviewed coping card and support contacts.',
    response: 'Client identified 2 people to call this weekend; mood rated 4/10 at end, up from 2/10.',
    risk_safety:
      'Passive thoughts of death this week without plan or intent; no access to firearms; safety plan reviewed and updated with crisis line 988.',
    functioning_medical_necessity: 'Missed 2 workdays this month; needs weekly therapy to restore work functioning.',
    plan_homework: 'Write a letter to her brother; check in by phone on Friday; next session in 1 week.',
  },
};

const EMPTY: Record<NoteFormat, Sections> = Object.fromEntries(
  NOTE_FORMATS.map((format) => [format, Object.fromEntries(Object.keys(NOTES[format]).map((key) => [key, '']))]),
) as Record<NoteFormat, Sections>;

function noteFields(format: NoteFormat, sections: Sections, extra: Fields = {}): Fields {
  return {
    ...flatColumns(format, sections),
    notes_json: JSON.stringify({ ...EMPTY, [format]: sections, WORKSPACE: {} }),
    full_note: fullNote(format, sections),
    duration_minutes: format === 'DAP' ? 50 : format === 'GIRP' ? 45 : 53,
    cpt_code: format === 'GIRP' ? '90834' : '90837',
    icd10_codes: { SOAP: 'F32.1', BIRP: 'F41.0', DAP: 'F41.1', GIRP: 'F10.20', DMH_SIR: 'F43.21' }[format],
    ...extra,
  };
}

const DEMO_SUPERVISION: readonly [string, string][] = [
  ['trainee@demo.nuvo.test', 'licensed@demo.nuvo.test'],
  ['associate@demo.nuvo.test', 'owner@demo.nuvo.test'],
];

const CLINICIANS = [
  'licensed@demo.nuvo.test',
  'associate@demo.nuvo.test',
  'trainee@demo.nuvo.test',
  'owner@demo.nuvo.test',
];

const STEP_STAMPS = [
  'draft_completed_at',
  'reviewed_by_trainee_at',
  'risk_safety_checked_at',
  'copied_to_ehr_at',
] as const;
const STEP_KEYS = ['draft_completed', 'reviewed_by_trainee', 'risk_safety_checked', 'copied_to_ehr'] as const;

/** A trainee's drafts stand at different points of the copy checklist, as a real week's would. */
function traineeProgress(index: number, at: string): Fields {
  const done = [1, 2, 3, 4, 0][index % 5]!;
  const needsReview = index === 1;
  const fields: Fields = {
    needs_supervision: needsReview ? 1 : 0,
    copy_to_ehr_checklist_json: JSON.stringify({
      ...Object.fromEntries(STEP_KEYS.map((key, i) => [key, i < done])),
      needs_supervision: needsReview,
    }),
    trainee_note_status:
      done >= 4
        ? 'Copied to Agency EHR'
        : needsReview
          ? 'Discuss in Supervision'
          : done >= 2
            ? 'Ready for Review'
            : 'Draft',
  };
  STEP_STAMPS.forEach((stamp, i) => (fields[stamp] = i < done ? at : null));
  if (done >= 4) fields.copied_to_ehr_name = 'County EHR';
  if (needsReview) fields.supervision_question = 'Was it right to hold off on the safety plan until the next session?';
  return fields;
}

/**
 * Notes in every format and state for the demo clinicians: drafts, signed, signed with an
 * amendment, and for supervisees pending, returned and co-signed notes.
 */
export const sessionsSeeder: Seeder = {
  name: 'session-notes',
  run(db: Db) {
    const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
    for (const [supervisee, supervisor] of DEMO_SUPERVISION) {
      const a = idOf.get(supervisee) as number | undefined;
      const b = idOf.get(supervisor) as number | undefined;
      if (a !== undefined && b !== undefined) setSupervisor(db, a, b);
    }
    const today = DateTime.now().setZone('America/Los_Angeles');
    const day = (ago: number) => today.minus({ days: ago }).toISODate()!;
    for (const email of CLINICIANS) {
      const therapistId = idOf.get(email) as number | undefined;
      if (therapistId === undefined) continue;
      const charts = db
        .prepare(
          `SELECT id FROM patients WHERE therapist_id = ? AND status <> 'archived' AND is_sample = 0
             AND json_extract(fields, '$.client_type') = 'individual' ORDER BY id LIMIT 5`,
        )
        .pluck()
        .all(therapistId) as number[];
      if (!charts.length) continue;
      const supervisor = db
        .prepare('SELECT supervisor_id FROM supervision_links WHERE supervisee_id = ?')
        .pluck()
        .get(therapistId) as number | undefined;
      NOTE_FORMATS.forEach((format, index) => {
        const patientId = charts[index % charts.length]!;
        // Every format twice: a signed note from last week and this week's draft.
        const signedId = addSession(db, patientId, {
          date: day(8 + index),
          format,
          fields: noteFields(format, NOTES[format]),
          signed: true,
        });
        db.prepare('UPDATE patient_sessions SET signed_by_id = ? WHERE id = ?').run(therapistId, signedId);
        const draftDate = day(1 + (index % 3));
        const checklist = email.startsWith('trainee@') ? traineeProgress(index, `${draftDate}T23:00:00.000Z`) : {};
        addSession(db, patientId, { date: draftDate, format, fields: noteFields(format, NOTES[format], checklist) });
        // The amendment sits on a note that ends signed (a supervisee's SOAP note waits for co-signing).
        if (format === (supervisor === undefined ? 'SOAP' : 'DAP')) {
          db.prepare(
            `INSERT INTO session_amendments (session_id, author_id, author_name, reason, amendment_text, created_at)
             SELECT ?, id, first_name || ' ' || last_name, 'Late entry', ?, ? FROM therapists WHERE id = ?`,
          ).run(
            signedId,
            'Client called the next day to add that the sleep gains held over the weekend (about 6.5 hours).',
            `${day(7)}T17:30:00.000Z`,
            therapistId,
          );
        }
        if (supervisor !== undefined && index < 3) {
          const status = (['pending', 'rejected', 'cosigned'] as const)[index]!;
          db.prepare(
            `UPDATE patient_sessions SET cosign_status = ?, cosigner_id = ?, cosign_note = ?, cosigned_at = ?,
               signed_at = CASE WHEN ? = 'rejected' THEN NULL ELSE signed_at END WHERE id = ?`,
          ).run(
            status,
            supervisor,
            status === 'rejected'
              ? 'Please add the interventions you used and how the client responded to them.'
              : null,
            status === 'cosigned' ? `${day(6)}T20:00:00.000Z` : null,
            status,
            signedId,
          );
        }
      });
      // One empty draft: bulk signing refuses it and says why.
      addSession(db, charts[0]!, {
        date: day(0),
        format: 'SOAP',
        fields: noteFields('SOAP', EMPTY.SOAP, { full_note: null }),
      });
    }
  },
};

/** Each demo clinician's own phrases, in the words their kind of work uses. */
const DEMO_PHRASES: Record<string, readonly { trigger: string; title: string; body: string }[]> = {
  'licensed@demo.nuvo.test': [
    {
      trigger: 'ba',
      title: 'Behavioural activation review',
      body: 'Reviewed the activity schedule: client completed most planned activities and rated mastery and pleasure for each.',
    },
    {
      trigger: 'phq',
      title: 'PHQ-9 administered',
      body: 'PHQ-9 administered in session; score discussed with the client and compared with the last administration.',
    },
    {
      trigger: 'sleep',
      title: 'Sleep hygiene',
      body: 'Psychoeducation on sleep hygiene: fixed wake time, no screens in the last hour, bed used for sleep only.',
    },
  ],
  'associate@demo.nuvo.test': [
    {
      trigger: 'mi',
      title: 'Motivational interviewing',
      body: 'Used open questions, affirmations, reflections and summaries; elicited change talk about the target behaviour.',
    },
    {
      trigger: 'sup',
      title: 'Discussed in supervision',
      body: 'Case to be discussed in supervision this week; supervisor will review the treatment direction.',
    },
  ],
  'trainee@demo.nuvo.test': [
    {
      trigger: 'ground',
      title: 'Grounding exercise',
      body: 'Led the 5-4-3-2-1 grounding exercise; client reported feeling calmer afterwards (distress from 7/10 to 4/10).',
    },
    {
      trigger: 'denysi',
      title: 'Risk screen (trainee wording)',
      body: 'Asked directly about suicidal and homicidal thoughts; client denied both. Will review risk with my supervisor.',
    },
  ],
  'owner@demo.nuvo.test': [
    {
      trigger: 'eft',
      title: 'EFT cycle',
      body: 'Tracked the couple’s negative cycle (pursue-withdraw), named the underlying attachment fears and slowed the enactment.',
    },
    {
      trigger: 'gottman',
      title: 'Repair attempts',
      body: 'Practised softened start-up and repair attempts; each partner named one repair that works for them.',
    },
  ],
};

export const phrasesSeeder: Seeder = {
  name: 'smart-phrases',
  run(db: Db) {
    const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
    for (const [email, phrases] of Object.entries(DEMO_PHRASES)) {
      const therapistId = idOf.get(email) as number | undefined;
      if (therapistId === undefined) continue;
      for (const phrase of phrases) addPhrase(db, therapistId, phrase);
    }
  },
};
