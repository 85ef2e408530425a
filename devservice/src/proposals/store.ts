import { randomBytes } from 'node:crypto';
import type { AiProvider } from '../ai/provider.js';
import type { Db } from '../db.js';
import { badRequest, conflict, type Fields, notFound, text } from '../http.js';
import { parseFields } from '../patients/store.js';

/**
 * Assistant proposals: prepared work that waits for one decision from the clinician who owns it.
 * proposed → accepted → executing → done | failed; proposed → declined; proposed → superseded by
 * the revised proposal a reiteration creates. Every step leaves a line on the timeline.
 */
export type Status = 'proposed' | 'accepted' | 'executing' | 'done' | 'failed' | 'declined' | 'superseded';

export interface Action {
  type: string;
  label: string;
}

export interface NewProposal {
  kind: string;
  title: string;
  summary: string;
  recommendation: string;
  actions: readonly Action[];
  payload?: Fields;
  subjectKey?: string | null;
  supersedes?: string | null;
  createdAt?: string;
  /** The first timeline line. */
  origin?: string;
}

interface Row {
  id: string;
  therapist_id: number;
  kind: string;
  title: string;
  summary_md: string;
  recommendation: string;
  proposed_actions: string;
  payload: string;
  subject_key: string | null;
  status: Status;
  result_md: string | null;
  error: string | null;
  supersedes: string | null;
  superseded_by: string | null;
  created_at: string;
  updated_at: string;
}

/** What accepting a kind does; it answers the result text or throws to fail the proposal. */
export type Executor = (db: Db, therapistId: number, proposal: Row & { data: Fields }) => string;
/**
 * How a kind rebuilds itself after feedback; without one the content is carried over. `draft` is
 * what the kind's drafter answered for this feedback, when it has one.
 */
export type Reviser = (
  db: Db,
  therapistId: number,
  proposal: Row & { data: Fields },
  feedback: string,
  draft?: Fields,
) => NewProposal;
/**
 * Asks the AI provider how to rework a proposal for the clinician's feedback. It runs before the
 * decision's transaction, since a model answer takes seconds and the database must not wait on it.
 */
export type Drafter = (
  ai: AiProvider,
  db: Db,
  therapistId: number,
  proposal: Row & { data: Fields },
  feedback: string,
) => Promise<Fields>;

const executors = new Map<string, Executor>();
const revisers = new Map<string, Reviser>();
const drafters = new Map<string, Drafter>();

export function registerKind(
  kind: string,
  handlers: { execute?: Executor; revise?: Reviser; draftRevision?: Drafter },
): void {
  if (handlers.execute) executors.set(kind, handlers.execute);
  if (handlers.revise) revisers.set(kind, handlers.revise);
  if (handlers.draftRevision) drafters.set(kind, handlers.draftRevision);
}

export const DECISIONS = ['accept', 'deny', 'reiterate'] as const;
export type Decision = (typeof DECISIONS)[number];
const MAX_FEEDBACK = 2000;
const nowIso = () => new Date().toISOString();

export function addEvent(db: Db, proposalId: string, type: string, detail: string, at = nowIso()): void {
  db.prepare(
    'INSERT INTO assistant_proposal_events (proposal_id, event_type, detail, created_at) VALUES (?, ?, ?, ?)',
  ).run(proposalId, type, detail, at);
}

export function createProposal(db: Db, therapistId: number, p: NewProposal): string {
  const id = `prp_${randomBytes(12).toString('base64url')}`;
  const at = p.createdAt ?? nowIso();
  db.prepare(
    `INSERT INTO assistant_proposals
       (id, therapist_id, kind, title, summary_md, recommendation, proposed_actions, payload, subject_key, supersedes, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    id,
    therapistId,
    p.kind,
    p.title,
    p.summary,
    p.recommendation,
    JSON.stringify(p.actions),
    JSON.stringify(p.payload ?? {}),
    p.subjectKey ?? null,
    p.supersedes ?? null,
    at,
    at,
  );
  addEvent(db, id, 'proposed', p.origin ?? 'Nuvo prepared this proposal.', at);
  return id;
}

function rowOf(db: Db, therapistId: number, id: string): Row {
  const row = db.prepare('SELECT * FROM assistant_proposals WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    Row | undefined;
  if (!row) throw notFound('Proposal not found.');
  return row;
}

function toRecord(db: Db, row: Row): Fields {
  const events = db
    .prepare(
      'SELECT id, event_type, detail, created_at FROM assistant_proposal_events WHERE proposal_id = ? ORDER BY id',
    )
    .all(row.id);
  return {
    ...parseFields(row.payload),
    id: row.id,
    kind: row.kind,
    title: row.title,
    status: row.status,
    summary_md: row.summary_md,
    recommendation: row.recommendation,
    proposed_actions: JSON.parse(row.proposed_actions) as Action[],
    result_md: row.result_md,
    error: row.error,
    supersedes: row.supersedes,
    superseded_by: row.superseded_by,
    events,
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
}

export function getProposal(db: Db, therapistId: number, id: string): Fields {
  return toRecord(db, rowOf(db, therapistId, id));
}

/** Everything still in play or decided, newest first; replaced versions stay out of the list. */
export function listProposals(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT * FROM assistant_proposals WHERE therapist_id = ? AND status != 'superseded'
       ORDER BY created_at DESC, rowid DESC LIMIT 100`,
    )
    .all(therapistId) as Row[];
  return rows.map((row) => toRecord(db, row));
}

export function waitingProposals(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT * FROM assistant_proposals WHERE therapist_id = ? AND status = 'proposed' ORDER BY created_at DESC, rowid DESC`,
    )
    .all(therapistId) as Row[];
  return rows.map((row) => toRecord(db, row));
}

/** The live version for a subject: the newest not replaced by a reiteration, in the given statuses. */
export function currentFor(
  db: Db,
  therapistId: number,
  kind: string,
  subjectKey: string,
  statuses: readonly Status[],
): string | undefined {
  return db
    .prepare(
      `SELECT id FROM assistant_proposals
       WHERE therapist_id = ? AND kind = ? AND subject_key = ? AND status IN (SELECT value FROM json_each(?))
       ORDER BY created_at DESC, rowid DESC LIMIT 1`,
    )
    .pluck()
    .get(therapistId, kind, subjectKey, JSON.stringify(statuses)) as string | undefined;
}

function setStatus(
  db: Db,
  id: string,
  status: Status,
  extra: { result?: string; error?: string; supersededBy?: string } = {},
): void {
  db.prepare(
    `UPDATE assistant_proposals SET status = ?, result_md = COALESCE(?, result_md), error = COALESCE(?, error),
       superseded_by = COALESCE(?, superseded_by), updated_at = ? WHERE id = ?`,
  ).run(status, extra.result ?? null, extra.error ?? null, extra.supersededBy ?? null, nowIso(), id);
}

/**
 * Takes an undecided proposal off the table for a reason of the system's own (not the clinician's
 * deny), pointing at the proposal that replaces it so the trail survives.
 */
export function setAside(db: Db, id: string, detail: string, replacedBy: string): void {
  setStatus(db, id, 'declined', { supersededBy: replacedBy });
  addEvent(db, id, 'declined', detail);
}

function withData(row: Row): Row & { data: Fields } {
  return { ...row, data: parseFields(row.payload) };
}

function genericResult(row: Row): string {
  const actions = JSON.parse(row.proposed_actions) as Action[];
  const lines = actions.map((a) => `- ${a.label || a.type.replaceAll('_', ' ')}`);
  return ['Approved. Nothing was sent to anyone; these steps are now on your list:', '', ...lines].join('\n');
}

function decisionOf(body: Fields): { decision: Decision; feedback: string } {
  const decision = body.decision;
  if (typeof decision !== 'string' || !(DECISIONS as readonly string[]).includes(decision))
    throw badRequest('Choose accept, deny or reiterate.');
  const feedback = text(body, 'feedback', { max: MAX_FEEDBACK });
  if (decision === 'reiterate' && !feedback) throw badRequest('Tell Nuvo what to change before re-proposing.');
  return { decision: decision as Decision, feedback };
}

/**
 * A decision as the clinician sends it: a reiteration of a kind that drafts its revision asks the
 * AI provider first (offline, its composer), then decides. A provider failure fails the decision
 * with its sentence and leaves the proposal waiting as it was.
 */
export async function decideWithDraft(
  db: Db,
  ai: AiProvider,
  therapistId: number,
  id: string,
  body: Fields,
): Promise<Fields> {
  const { decision, feedback } = decisionOf(body);
  if (decision !== 'reiterate') return decide(db, therapistId, id, body);
  const row = rowOf(db, therapistId, id);
  const drafter = drafters.get(row.kind);
  // A decided proposal is refused by decide() below without spending a model call on it.
  const draft =
    drafter && row.status === 'proposed' ? await drafter(ai, db, therapistId, withData(row), feedback) : undefined;
  return decide(db, therapistId, id, body, draft);
}

/**
 * One decision per proposal. Accepting runs the kind's work at once and records how it ended;
 * a failure in that work fails the proposal with its sentence instead of losing the decision.
 */
export function decide(db: Db, therapistId: number, id: string, body: Fields, draft?: Fields): Fields {
  const { decision, feedback } = decisionOf(body);

  return db.transaction((): Fields => {
    const row = rowOf(db, therapistId, id);
    if (row.status !== 'proposed') throw conflict('already_decided', 'This proposal has already been decided.');

    if (decision === 'deny') {
      setStatus(db, id, 'declined');
      addEvent(db, id, 'declined', feedback ? `Declined: ${feedback}` : 'Declined.');
      return { proposal: getProposal(db, therapistId, id) };
    }

    if (decision === 'reiterate') {
      const revise = revisers.get(row.kind);
      const base: NewProposal = revise
        ? revise(db, therapistId, withData(row), feedback, draft)
        : {
            kind: row.kind,
            title: row.title,
            summary: row.summary_md,
            recommendation: row.recommendation,
            actions: JSON.parse(row.proposed_actions) as Action[],
            payload: parseFields(row.payload),
          };
      const next = createProposal(db, therapistId, {
        ...base,
        subjectKey: row.subject_key,
        supersedes: id,
        summary: `${base.summary}\n\n**You asked:** ${feedback}`,
        origin: `Revised after your feedback: ${feedback}`,
      });
      setStatus(db, id, 'superseded', { supersededBy: next });
      addEvent(db, id, 'reiterated', `Replaced by a revised proposal: ${feedback}`);
      return { proposal: getProposal(db, therapistId, next) };
    }

    setStatus(db, id, 'accepted');
    addEvent(db, id, 'accepted', feedback ? `Accepted: ${feedback}` : 'Accepted.');
    setStatus(db, id, 'executing');
    addEvent(db, id, 'executing', 'Nuvo is carrying out the approved steps.');
    const execute = executors.get(row.kind);
    try {
      // A savepoint, so work that fails half-way leaves nothing behind but the failure itself.
      const result = execute ? db.transaction(() => execute(db, therapistId, withData(row)))() : genericResult(row);
      setStatus(db, id, 'done', { result });
      addEvent(db, id, 'done', 'Finished.');
    } catch (error) {
      const message =
        error instanceof Error && error.message ? error.message : 'The approved work could not be finished.';
      setStatus(db, id, 'failed', { error: message });
      addEvent(db, id, 'failed', message);
    }
    return { proposal: getProposal(db, therapistId, id) };
  })();
}
