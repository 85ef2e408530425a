import type { AiProvider, ChatMessage } from '../ai/provider.js';
import type { Db } from '../db.js';
import { conflict, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { currentRisk } from '../risk/current.js';
import { sectionsOf } from '../sessions/notes.js';
import { getSession } from '../sessions/store.js';
import { createProposal, currentFor, getProposal, type NewProposal, registerKind, setAside } from './store.js';

const KIND = 'post_session';
const NOT_SIGNED = 'Sign the note first. The closeout is prepared from the signed note.';
const str = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

function firstSentence(text: string): string {
  const line = text.split(/\n+/).find((part) => part.trim()) ?? '';
  const sentence = /^(.+?[.!?])(\s|$)/.exec(line.trim())?.[1] ?? line.trim();
  return sentence.length > 240 ? `${sentence.slice(0, 237)}...` : sentence;
}

/** Lines of the plan that speak of homework or practice; the whole plan when none does. */
function homeworkOf(plan: string): string {
  const lines = plan
    .split(/\n+|(?<=[.;])\s+/)
    .map((line) => line.trim())
    .filter(Boolean);
  const picked = lines.filter((line) =>
    /homework|practi[cs]e|between sessions|assign|worksheet|log\b|journal/i.test(line),
  );
  return picked.join(' ');
}

function sessionOwned(db: Db, therapistId: number, sessionId: number): { patientId: number } {
  const row = db
    .prepare(
      `SELECT s.patient_id FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
       WHERE s.id = ? AND p.therapist_id = ?`,
    )
    .get(sessionId, therapistId) as { patient_id: number } | undefined;
  if (!row) throw notFound('Session not found.');
  return { patientId: row.patient_id };
}

/**
 * What the signed note says about the work after the session. Anything the record does not hold
 * stays null, so the card can say it is not recorded instead of implying all is well.
 */
export function closeoutOf(db: Db, therapistId: number, sessionId: number): Fields {
  const { patientId } = sessionOwned(db, therapistId, sessionId);
  const session = getSession(db, therapistId, patientId, sessionId);
  if (!session.signed_at) throw conflict('not_signed', NOT_SIGNED);
  const patient = getPatient(db, therapistId, patientId);
  const { format, sections } = sectionsOf(session);
  const plan = str(sections.plan) || str(sections.plan_homework);
  const response = str(sections.assessment) || str(sections.response);
  const goals = str(sections.goals) || str(patient.treatment_plan);
  const homework = homeworkOf(plan);
  const level = currentRisk(db, patientId).level;
  const supervisor = db.prepare('SELECT 1 FROM supervision_links WHERE supervisee_id = ?').pluck().get(therapistId);
  const cosign = str(session.cosign_status);
  const codes = str(session.icd10_codes)
    .split(/[\s,]+/)
    .filter(Boolean);
  const payer = str(patient.insurance_payer_name);
  const next = db
    .prepare(
      `SELECT scheduled_start FROM appointments
       WHERE patient_id = ? AND therapist_id = ? AND status = 'scheduled' AND scheduled_start > ?
       ORDER BY scheduled_start LIMIT 1`,
    )
    .pluck()
    .get(patientId, therapistId, new Date().toISOString()) as string | undefined;
  const riskNeedsReview = level === 'high' || level === 'moderate';
  return {
    session_id: sessionId,
    patient_id: patientId,
    client_name:
      str(patient.display_name) || [str(patient.first_name), str(patient.last_name)].filter(Boolean).join(' '),
    session_date: session.session_date,
    // Which signing this closeout describes: a note returned by the supervisor and signed again
    // is a different text, and its closeout must be made afresh.
    signed_at: session.signed_at,
    note_format: format,
    clinical_note: 'Signed and locked',
    goals: goals || null,
    progress: response ? firstSentence(response) : null,
    homework: homework || null,
    follow_up_task: homework ? 'Review homework at the start of the next session.' : plan ? firstSentence(plan) : null,
    risk_level: level,
    risk_flag: level === null ? null : riskNeedsReview,
    supervision_flag:
      cosign === 'pending'
        ? 'Awaiting co-signature'
        : cosign === 'cosigned'
          ? 'Co-signed'
          : supervisor
            ? 'Bring to supervision if needed'
            : 'No supervision review required',
    cpt_code: str(session.cpt_code) || null,
    icd10_codes: codes,
    billing_route: payer ? `Insurance: ${payer}` : 'Self-pay',
    billing_state: 'No billing draft',
    next_appointment: next ?? null,
  };
}

function proposalFor(closeout: Fields): NewProposal {
  const actions = [
    { type: 'lock_note', label: 'Keep the signed note as the record of this session' },
    ...(closeout.follow_up_task ? [{ type: 'add_task', label: `Follow-up: ${String(closeout.follow_up_task)}` }] : []),
    ...(closeout.next_appointment ? [] : [{ type: 'schedule_next', label: 'Book the next appointment' }]),
  ];
  const name = String(closeout.client_name || 'this client');
  return {
    kind: KIND,
    title: `Close out ${name}'s session of ${String(closeout.session_date)}`,
    summary: [
      `Note signed and locked (${String(closeout.note_format)}).`,
      closeout.progress ? `Progress: ${String(closeout.progress)}` : 'Progress: not recorded in the note.',
      closeout.homework ? `Homework: ${String(closeout.homework)}` : 'Homework: none recorded.',
    ].join('\n\n'),
    recommendation: closeout.next_appointment
      ? 'Approve the closeout; the next appointment is already booked.'
      : 'Approve the closeout and book the next appointment.',
    actions,
    payload: { closeout },
    subjectKey: `session:${String(closeout.session_id)}`,
    origin: 'Nuvo prepared the closeout from the signed note.',
  };
}

/** Whether a closeout was prepared from an earlier signing of the note than the current one. */
function fromEarlierSigning(proposal: Fields, signedAt: string): boolean {
  const basis = (proposal.closeout as Fields | undefined)?.signed_at;
  if (typeof basis === 'string') return basis !== signedAt;
  // Closeouts stored before the signing time was kept with them: judge by when they were made.
  return String(proposal.created_at) < signedAt;
}

/**
 * The one closeout proposal of each signing of a note: made on first ask, the live version
 * afterwards. When the note was signed again (returned by the supervisor, edited, re-signed),
 * an undecided earlier closeout is set aside and a fresh one is made from the note as now signed;
 * a decided one is left alone as the record of what was done then, and its actions never re-run.
 */
export function postSessionProposal(db: Db, therapistId: number, sessionId: number): Fields {
  return db.transaction((): Fields => {
    const closeout = closeoutOf(db, therapistId, sessionId);
    const signedAt = String(closeout.signed_at);
    const existing = currentFor(db, therapistId, KIND, `session:${sessionId}`, [
      'proposed',
      'accepted',
      'executing',
      'done',
      'failed',
      'declined',
    ]);
    const earlier = existing === undefined ? undefined : getProposal(db, therapistId, existing);
    if (existing !== undefined && earlier && !fromEarlierSigning(earlier, signedAt)) {
      return { proposal: earlier };
    }
    const undecided = earlier?.status === 'proposed' ? existing : undefined;
    const id = createProposal(db, therapistId, { ...proposalFor(closeout), supersedes: undecided ?? null });
    if (undecided !== undefined) {
      setAside(
        db,
        undecided,
        'Set aside: the note was signed again after this closeout was prepared, so a fresh closeout was made from the note as it is now signed.',
        id,
      );
    }
    return { proposal: getProposal(db, therapistId, id) };
  })();
}

const REVISE_SYSTEM = [
  'You revise the closeout of one therapy session for the therapist, following their feedback.',
  'Use only the facts given. Do not add diagnoses, codes, scores, risk judgements, appointments or events that are not in them.',
  'Coding, billing, risk and the next appointment come from the record and are not yours to change.',
  'Answer one JSON object: "summary" (at most five short sentences), "recommendation" (one sentence),',
  '"follow_up_task" (one sentence, or null when the therapist says none is needed).',
].join(' ');

const shown = (value: unknown): string =>
  value === null || value === undefined || value === '' ? 'not recorded' : String(value);

/** The closeout's facts as the model reads them: the same the card shows, nothing more. */
function revisionMessages(
  closeout: Fields,
  current: { summary: string; recommendation: string },
  feedback: string,
): ChatMessage[] {
  const codes = Array.isArray(closeout.icd10_codes) ? closeout.icd10_codes.join(', ') : '';
  const facts = [
    `Session date: ${shown(closeout.session_date)} (${shown(closeout.note_format)} note, signed)`,
    `Goals: ${shown(closeout.goals)}`,
    `Progress: ${shown(closeout.progress)}`,
    `Homework: ${shown(closeout.homework)}`,
    `Follow-up task: ${shown(closeout.follow_up_task)}`,
    `Risk level: ${shown(closeout.risk_level)}`,
    `Supervision: ${shown(closeout.supervision_flag)}`,
    `Coding: ${shown(closeout.cpt_code)}${codes ? ` · ${codes}` : ''}`,
    `Billing: ${shown(closeout.billing_route)}; ${shown(closeout.billing_state)}`,
    `Next appointment: ${shown(closeout.next_appointment)}`,
  ];
  return [
    { role: 'system', content: REVISE_SYSTEM },
    {
      role: 'user',
      content: [
        facts.join('\n'),
        `Current summary:\n${current.summary}`,
        `Current recommendation: ${current.recommendation}`,
        `Therapist's feedback: ${feedback}`,
      ].join('\n\n'),
    },
  ];
}

const capped = (value: unknown, max: number): string | undefined => {
  const clean = str(value);
  return clean ? clean.slice(0, max) : undefined;
};

/** Only the three parts a revision may change, each checked; anything else in the answer is dropped. */
function revisionOf(answer: string): Fields {
  const parsed = JSON.parse(answer) as unknown;
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
  const fields = parsed as Fields;
  const draft: Fields = {};
  const summary = capped(fields.summary, 2000);
  const recommendation = capped(fields.recommendation, 400);
  if (summary) draft.summary = summary;
  if (recommendation) draft.recommendation = recommendation;
  if (fields.follow_up_task === null) draft.follow_up_task = null;
  else if (capped(fields.follow_up_task, 400)) draft.follow_up_task = capped(fields.follow_up_task, 400);
  return draft;
}

const sessionOf = (proposal: { data: Fields }) => Number((proposal.data.closeout as Fields | undefined)?.session_id);

const FEEDBACK_TRAILER = '\n\n**You asked:** ';

/**
 * The follow-up the clinician sees now. A revision may have changed it, so each further revision
 * starts from it rather than from the record's first draft.
 */
function currentFollowUp(proposal: { data: Fields }, closeout: Fields): unknown {
  const shownNow = (proposal.data.closeout ?? {}) as Fields;
  return 'follow_up_task' in shownNow ? shownNow.follow_up_task : closeout.follow_up_task;
}

const SIGNED_AGAIN =
  'The note was signed again after this closeout was prepared. Open the note to review the closeout of the note as it is now signed.';

registerKind(KIND, {
  execute(db, therapistId, proposal) {
    const closeout = (proposal.data.closeout ?? {}) as Fields;
    // Approved from a list, a closeout may describe a text the note no longer holds: it must not
    // become the record of this session.
    const now = closeoutOf(db, therapistId, sessionOf(proposal));
    if (fromEarlierSigning({ closeout, created_at: proposal.created_at }, String(now.signed_at)))
      throw new Error(SIGNED_AGAIN);
    return [
      'Closeout approved.',
      '',
      closeout.follow_up_task
        ? `- Follow-up noted: ${String(closeout.follow_up_task)}`
        : '- No follow-up task was needed.',
      '- No billing draft was created; nothing is submitted automatically.',
    ].join('\n');
  },
  async draftRevision(ai: AiProvider, db, therapistId, proposal, feedback) {
    const closeout = closeoutOf(db, therapistId, sessionOf(proposal));
    closeout.follow_up_task = currentFollowUp(proposal, closeout);
    // The text as it reads now, without the feedback line the last revision added: feedback builds
    // on the previous revision instead of undoing it.
    const current = {
      summary: proposal.summary_md.split(FEEDBACK_TRAILER)[0] ?? proposal.summary_md,
      recommendation: proposal.recommendation,
    };
    // Offline there is no model to rework the text: the composer answers nothing new, and the
    // revision carries the record's closeout with the feedback beside it.
    const answer = await ai.complete(revisionMessages(closeout, current, feedback), {
      json: true,
      temperature: 0.2,
      maxTokens: 600,
      compose: () => '{}',
    });
    return revisionOf(answer);
  },
  revise(db, therapistId, proposal, _feedback, draft = {}) {
    const closeout = closeoutOf(db, therapistId, sessionOf(proposal));
    closeout.follow_up_task = 'follow_up_task' in draft ? draft.follow_up_task : currentFollowUp(proposal, closeout);
    const revised = proposalFor(closeout);
    return {
      ...revised,
      summary: str(draft.summary) || revised.summary,
      recommendation: str(draft.recommendation) || revised.recommendation,
    };
  },
});
