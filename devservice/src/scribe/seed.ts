import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';

interface SeedTranscript {
  /** The seeded note it was drafted from: its format, and whether it is the signed one or the draft. */
  format: string;
  signed: boolean;
  /** How that note's first section begins. */
  opening: string;
  source: 'live' | 'dictate' | 'upload';
  mode: 'until_signed' | 'retained';
  reason: string;
  body: string;
}

// Each is the recording behind one of the demo notes the sessions area seeds, in the words the
// note summarises. Speakers are labelled by role only, as the speech service returns them.
const TRANSCRIPTS: readonly SeedTranscript[] = [
  {
    // This week's SOAP draft: recorded live, kept only until the note is signed.
    format: 'SOAP',
    signed: false,
    opening: 'Client reports sleeping about 6 hours a night',
    source: 'live',
    mode: 'until_signed',
    reason: '',
    body: [
      'Therapist: How has sleep been since we last met?',
      'Client: Better, honestly. Most nights about six hours. Last month it was maybe four.',
      'Therapist: That is a real change. How did the week feel overall?',
      'Client: Tiring but manageable. I did the 4-7-8 breathing twice, both times before job interviews.',
      'Therapist: And did it help in the moment?',
      'Client: The second time more than the first. I still felt it in my chest but I could talk.',
      'Therapist: Any thoughts of hurting yourself or not wanting to be here?',
      'Client: No, nothing like that.',
      'Therapist: Let us add a short walk on three days this week and look at the sleep diary next time.',
    ].join('\n'),
  },
  {
    // Last week's GIRP note, dictated: signed since, so only the dated record of it remains.
    format: 'GIRP',
    signed: true,
    opening: 'Reduce drinking',
    source: 'dictate',
    mode: 'until_signed',
    reason: '',
    body: 'Client drank on five of the last fourteen days, down from eleven. Ambivalent about the weekend. Named the cost to sleep.',
  },
  {
    // Last week's DMH SIR note: the risk conversation is retained for supervision.
    format: 'DMH_SIR',
    signed: true,
    opening: 'Client presented tearful after the anniversary',
    source: 'upload',
    mode: 'retained',
    reason: 'Passive death wish discussed; kept for supervision review of the risk assessment.',
    body: [
      'Therapist: You mentioned it has been three years this week.',
      'Client: Yes. Since my dad died. I have not been eating much, maybe a week now.',
      'Therapist: When it gets heavy, do you have thoughts of death or of not wanting to wake up?',
      'Client: Sometimes I think it would be easier not to be here. But I would not do anything. I do not have a plan.',
      'Therapist: Is there a gun or anything you have thought of using at home?',
      'Client: No. Nothing like that.',
      'Therapist: Let us look at your safety plan together and add the 988 line.',
      'Client: Okay. I could call my cousin this weekend, and my friend from work.',
      'Therapist: Where would you put your mood now, zero to ten?',
      'Client: Maybe a four. It was a two when I came in.',
    ].join('\n'),
  },
];

const CLINICIANS = [
  'licensed@demo.nuvo.test',
  'associate@demo.nuvo.test',
  'trainee@demo.nuvo.test',
  'owner@demo.nuvo.test',
];

/** The recordings some demo notes were drafted from, each kept as its retention choice says. */
export const transcriptsSeeder: Seeder = {
  name: 'scribe-transcripts',
  run(db: Db) {
    const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
    const sessionOf = db.prepare(
      `SELECT s.id, s.patient_id, s.signed_at, s.created_at FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
        WHERE p.therapist_id = ? AND s.note_format = ? AND (s.signed_at IS NOT NULL) = ? AND json_extract(s.fields, '$.subjective') LIKE ? || '%'
        ORDER BY s.id LIMIT 1`,
    );
    const insert = db.prepare(
      `INSERT INTO scribe_transcripts
         (therapist_id, patient_id, session_id, body, source, retention_mode, retention_reason, created_at, deleted_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    for (const email of CLINICIANS) {
      const therapistId = idOf.get(email) as number | undefined;
      if (therapistId === undefined) continue;
      for (const transcript of TRANSCRIPTS) {
        const session = sessionOf.get(therapistId, transcript.format, transcript.signed ? 1 : 0, transcript.opening) as
          { id: number; patient_id: number; signed_at: string | null; created_at: string } | undefined;
        if (!session) continue;
        // Kept until signing and signed already: the words are gone, the date of their deletion stays.
        const gone = transcript.mode === 'until_signed' && session.signed_at !== null;
        insert.run(
          therapistId,
          session.patient_id,
          session.id,
          gone ? '' : transcript.body,
          transcript.source,
          transcript.mode,
          transcript.reason,
          session.created_at,
          gone ? session.signed_at : null,
        );
      }
    }
  },
};
