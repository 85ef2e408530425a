import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import type { Seeder } from '../seed.js';
import { flatColumns, fullNote, NOTE_FORMATS, type NoteFormat } from './notes.js';
import { addPhrase } from './phrases.js';
import { addSession } from './store.js';
import { setSupervisor } from './queues.js';

type Sections = Record<string, string>;

/**
 * Two notes per format, a week apart, each written for a client whose chart carries that concern
 * (a panic note for the client seen for panic, never the same words twice). Scores are left to the
 * measures themselves: a note that quoted a number would soon disagree with the chart.
 */
const NOTES: Record<NoteFormat, { concern: RegExp; lastWeek: Sections; thisWeek: Sections }> = {
  SOAP: {
    concern: /low mood/i,
    lastWeek: {
      subjective:
        'Client reports low energy most days and sleeping about 4 hours a night since the job loss. Has not contacted friends in two weeks.',
      objective: 'Arrived 5 minutes late, casually dressed. Flat affect, slowed speech, good engagement once settled.',
      assessment:
        'Moderate depressive symptoms with withdrawal; behavioural activation indicated. PHQ-9 given today (see Measures). Denies SI.',
      plan: 'Start an activity schedule: one small pleasant activity daily. Sleep diary. Next session in 1 week.',
    },
    thisWeek: {
      subjective:
        'Client reports sleeping about 6 hours a night, up from 4 last month. Described the week as "tiring but manageable". Used the 4-7-8 breathing twice before job interviews.',
      objective:
        'Arrived on time, casually dressed, good eye contact. Affect brighter than last session; speech normal rate.',
      assessment:
        'Depressive symptoms easing with behavioural activation; completed 5 of 7 planned activities. PHQ-9 given today (see Measures). Denies SI.',
      plan: 'Continue weekly sessions. Add one scheduled walk on 3 days this week. Review the sleep diary next session.',
    },
  },
  BIRP: {
    concern: /panic/i,
    lastWeek: {
      subjective:
        'Client described two panic episodes on the train, each about 10 minutes, with chest tightness and urge to leave.',
      objective: 'Interoceptive exposure: 3 rounds of 30-second spinning; psychoeducation on the panic cycle.',
      assessment: 'Rated fear 70/100 at start, 35/100 after round 3. Said "it came down on its own".',
      plan: 'Daily interoceptive practice, 10 minutes. Ride one train stop with the breathing plan before next session.',
    },
    thisWeek: {
      subjective:
        'Client rode two stops on the train with the breathing plan; one episode of rising panic that passed in about 3 minutes.',
      objective: 'Reviewed the exposure log; planned the next step of the hierarchy (rush-hour ride, 4 stops).',
      assessment: 'Fear peak 50/100, down from 70; no escape behaviour. Client credited staying on the train.',
      plan: 'Four-stop ride twice this week; keep the log; drop the safety water bottle on one ride.',
    },
  },
  DAP: {
    concern: /generalized worry/i,
    lastWeek: {
      subjective:
        'Client discussed conflict with a manager and ruminating for hours after work; tension headaches on 4 days. GAD-7 given today (see Measures).',
      assessment:
        'Worry is generalized and time-consuming; client engaged well with worry postponement and identified 3 triggers.',
      plan: 'Worry period 6:00-6:20 pm daily; log worries. Next session 2 weeks, 50 minutes.',
    },
    thisWeek: {
      subjective: 'Client kept the worry period on 9 of 14 days; evening rumination shorter, headaches on 2 days.',
      assessment: 'Postponement is working when used; sleep still broken on nights after difficult meetings.',
      plan: 'Add a wind-down routine before bed; continue the worry log. Next session 2 weeks.',
    },
  },
  GIRP: {
    concern: /alcohol/i,
    lastWeek: {
      goals: 'Reduce drinking to no more than 2 drinks on 2 days a week (treatment plan goal 1).',
      intervention: 'Motivational interviewing; decisional balance; reviewed the drink log for the past 14 days.',
      response: 'Client drank on 5 of 14 days (down from 11). Ambivalent about the weekend; named the cost to sleep.',
      plan: 'Keep the drink log; plan alcohol-free Saturday; follow up on the support-group list.',
    },
    thisWeek: {
      goals: 'Reduce drinking to no more than 2 drinks on 2 days a week (treatment plan goal 1).',
      intervention: 'Reviewed the alcohol-free Saturday; rehearsed refusal for the partner’s family dinner.',
      response: 'Saturday was alcohol-free; drank 3 drinks on one other day. Partner noticed the change.',
      plan: 'Two alcohol-free days this week; attend one support-group meeting and report back.',
    },
  },
  DMH_SIR: {
    concern: /grief/i,
    lastWeek: {
      situation:
        'Client presented tearful after the anniversary of a parent’s death (3 years). Reports low appetite for 1 week.',
      interventions: 'Grief processing, validation, reviewed coping card and support contacts.',
      response: 'Client identified 2 people to call this weekend; mood rated 4/10 at end, up from 2/10.',
      risk_safety:
        'Passive thoughts of death this week without plan or intent; no access to firearms; safety plan reviewed and updated with crisis line 988.',
      functioning_medical_necessity: 'Missed 2 workdays this month; needs weekly therapy to restore work functioning.',
      plan_homework: 'Write a letter to the parent; check in by phone on Friday; next session in 1 week.',
    },
    thisWeek: {
      situation: 'Client read the letter aloud in session; called a cousin and a friend over the weekend as planned.',
      interventions: 'Continuing-bonds work; reviewed sleep and appetite; safety plan check.',
      response: 'Appetite returning; mood 5/10. Client said the letter "let something out".',
      risk_safety: 'No thoughts of death since last session; safety plan kept on phone; 988 saved.',
      functioning_medical_necessity:
        'Back at work full days this week; weekly therapy continues while grief symptoms ease.',
      plan_homework: 'Visit the grave with a friend if it feels right; next session in 1 week.',
    },
  },
};

/** A note for a client none of the written notes fits: built from that chart's own concern and goals. */
function ownNote(
  format: NoteFormat,
  chart: { concern: string; goals: string },
  week: 'lastWeek' | 'thisWeek',
): Sections {
  const concern = chart.concern.replace(/\.$/, '').toLowerCase() || 'the presenting concern';
  const goals = chart.goals || 'the treatment goals';
  const first =
    week === 'lastWeek'
      ? `Client discussed ${concern} over the past week.`
      : `Client reported on the week's practice toward: ${goals}.`;
  const sections = Object.fromEntries(Object.keys(NOTES[format].lastWeek).map((key) => [key, ''])) as Sections;
  const keys = Object.keys(sections);
  sections[keys[0]!] = first;
  sections[keys[1]!] =
    week === 'lastWeek'
      ? 'Psychoeducation and collaborative goal review.'
      : 'Reviewed homework; practised the agreed skill in session.';
  sections[keys[2]!] =
    week === 'lastWeek' ? `Engaged; working toward: ${goals}.` : 'Some progress; client named one barrier to practice.';
  sections[keys[keys.length - 1]!] =
    week === 'lastWeek' ? 'Practise the skill daily; next session in 1 week.' : 'Continue; next session in 1 week.';
  return sections;
}

const EMPTY: Record<NoteFormat, Sections> = Object.fromEntries(
  NOTE_FORMATS.map((format) => [
    format,
    Object.fromEntries(Object.keys(NOTES[format].lastWeek).map((key) => [key, ''])),
  ]),
) as Record<NoteFormat, Sections>;

interface SeedChart {
  id: number;
  concern: string;
  goals: string;
  icd: string;
  duration: number;
}

function noteFields(format: NoteFormat, sections: Sections, chart: SeedChart | null, extra: Fields = {}): Fields {
  const duration = chart?.duration ?? 53;
  return {
    ...flatColumns(format, sections),
    notes_json: JSON.stringify({ ...EMPTY, [format]: sections, WORKSPACE: {} }),
    full_note: fullNote(format, sections),
    duration_minutes: duration,
    // The code a session of this length bills as; the diagnosis is the chart's own.
    cpt_code: duration >= 53 ? '90837' : duration >= 38 ? '90834' : '90832',
    icd10_codes: chart?.icd || null,
    ...extra,
  };
}

/**
 * Each format goes to the client whose concern it is written about; a format no client fits is
 * written from the next unused chart's own record.
 */
function placeNotes(charts: readonly SeedChart[]): { format: NoteFormat; chart: SeedChart; fits: boolean }[] {
  const used = new Set<number>();
  const placed: { format: NoteFormat; chart: SeedChart; fits: boolean }[] = [];
  for (const format of NOTE_FORMATS) {
    const fitting = charts.find((chart) => !used.has(chart.id) && NOTES[format].concern.test(chart.concern));
    const chart = fitting ?? charts.find((chart) => !used.has(chart.id)) ?? charts[placed.length % charts.length];
    if (!chart) continue;
    used.add(chart.id);
    placed.push({ format, chart, fits: fitting !== undefined });
  }
  return placed;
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
      const charts = (
        db
          .prepare(
            `SELECT id, fields FROM patients WHERE therapist_id = ? AND status <> 'archived' AND is_sample = 0
               AND json_extract(fields, '$.client_type') = 'individual' ORDER BY id`,
          )
          .all(therapistId) as { id: number; fields: string }[]
      ).map(({ id, fields }) => {
        const record = JSON.parse(fields) as Record<string, unknown>;
        const text = (key: string) => (typeof record[key] === 'string' ? (record[key] as string) : '');
        return {
          id,
          concern: text('presenting_concerns'),
          goals: text('treatment_goals'),
          icd: text('icd10_codes'),
          duration: Number(record.session_duration) || 53,
        };
      });
      if (!charts.length) continue;
      const supervisor = db
        .prepare('SELECT supervisor_id FROM supervision_links WHERE supervisee_id = ?')
        .pluck()
        .get(therapistId) as number | undefined;
      placeNotes(charts).forEach(({ format, chart, fits }, index) => {
        const patientId = chart.id;
        const written = (week: 'lastWeek' | 'thisWeek') => (fits ? NOTES[format][week] : ownNote(format, chart, week));
        // Every format twice: a signed note from last week and this week's draft.
        const signedId = addSession(db, patientId, {
          date: day(8 + index),
          format,
          fields: noteFields(format, written('lastWeek'), chart),
          signed: true,
        });
        db.prepare('UPDATE patient_sessions SET signed_by_id = ? WHERE id = ?').run(therapistId, signedId);
        const draftDate = day(1 + (index % 3));
        const checklist = email.startsWith('trainee@') ? traineeProgress(index, `${draftDate}T23:00:00.000Z`) : {};
        addSession(db, patientId, {
          date: draftDate,
          format,
          fields: noteFields(format, written('thisWeek'), chart, checklist),
        });
        // The amendment sits on a note that ends signed (a supervisee's SOAP note waits for co-signing).
        if (format === (supervisor === undefined ? 'SOAP' : 'DAP')) {
          db.prepare(
            `INSERT INTO session_amendments (session_id, author_id, author_name, reason, amendment_text, created_at)
             SELECT ?, id, first_name || ' ' || last_name, 'Late entry', ?, ? FROM therapists WHERE id = ?`,
          ).run(
            signedId,
            'Client called the next day to add a detail left out of the session; the plan stands as written.',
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
      addSession(db, charts[0]!.id, {
        date: day(0),
        format: 'SOAP',
        fields: noteFields('SOAP', EMPTY.SOAP, charts[0]!, { full_note: null }),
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
