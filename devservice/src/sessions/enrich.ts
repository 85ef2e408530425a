import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { riskScan, suggestCodes } from './aids.js';
import { sectionsOf } from './notes.js';
import { getSession, listSessions } from './store.js';

/**
 * Suggestions that tie one note to the chart: codes its words point to, risk it raises, themes
 * that came up before, how it meets the last plan, and what the plan could add. Built from the
 * chart's own words. Each item keeps the clinician's decision when the note is enriched again.
 */

type Kind = 'icd10' | 'risk' | 'continuity' | 'goal' | 'plan';
interface Item {
  kind: Kind;
  key: string;
  payload: Fields;
}

const str = (value: unknown): string => (typeof value === 'string' ? value : '');
const sentences = (text: string) =>
  text
    .replace(/\s+/g, ' ')
    .split(/(?<=[.!?;])\s+/)
    .map((s) => s.trim())
    .filter((s) => s.length > 3);

function noteText(record: Fields): string {
  const { sections } = sectionsOf(record);
  return Object.values(sections)
    .map((value) => str(value).trim())
    .filter(Boolean)
    .join('\n\n');
}

function planOf(record: Fields): string {
  const { sections } = sectionsOf(record);
  return str(sections.plan) || str(sections.plan_homework) || str(record.plan);
}

/** Themes a note can share with earlier ones, each with the words that show it. */
const THEMES: readonly { theme: string; words: RegExp }[] = [
  { theme: 'Sleep', words: /\b(sleep\w*|insomnia|slept|nightmares?)\b/i },
  { theme: 'Panic and anxiety', words: /\b(panic\w*|anxi\w*|worr\w*)\b/i },
  { theme: 'Low mood', words: /\b(depress\w*|low mood|hopeless\w*|anhedonia|tearful)\b/i },
  { theme: 'Work stress', words: /\b(work|job|manager|boss|workdays?)\b/i },
  { theme: 'Grief', words: /\b(grie\w*|bereave\w*|anniversary|death)\b/i },
  { theme: 'Alcohol use', words: /\b(alcohol|drink\w*|drank)\b/i },
  { theme: 'Relationship conflict', words: /\b(conflict|argu\w*|partner|spouse|marital)\b/i },
  { theme: 'Family', words: /\b(mother|father|parents?|sister|brother|family|children|kids?)\b/i },
];

const STOP = new Set(
  'the a an and or of to in on for with at by from is was were be been has have had this that it its as but not no client reports reported session week'.split(
    ' ',
  ),
);
const keyWords = (text: string) =>
  (text.toLowerCase().match(/[a-z][a-z'-]{3,}/g) ?? []).filter((word) => !STOP.has(word));

/** The sentence where the pattern first shows, so the context reads as written. */
function snippet(text: string, pattern: RegExp): string {
  const found = sentences(text).find((sentence) => pattern.test(sentence)) ?? '';
  return found.length > 200 ? `${found.slice(0, 200).replace(/\s+\S*$/, '')}...` : found;
}

export function enrichmentItems(record: Fields, earlier: readonly Fields[], chartDiagnoses: string): Item[] {
  const text = noteText(record);
  const items: Item[] = [];
  const onNote = str(record.icd10_codes).toUpperCase();

  const codes = suggestCodes({ noteText: text, clientType: '', durationMinutes: 0, noteFormat: '' }).icd10 as Fields[];
  for (const code of codes) {
    // A code of a category the note already carries (F32.1 against F32.A) is noise.
    if (onNote.includes(str(code.code).slice(0, 3))) continue;
    items.push({
      kind: 'icd10',
      key: str(code.code),
      payload: {
        code: code.code,
        description: code.label,
        // A code the chart already carries is better supported than one word in one note.
        confidence: chartDiagnoses.toUpperCase().includes(str(code.code)) ? 'high' : 'medium',
        rationale: code.rationale,
      },
    });
  }

  const critical = new Set(['suicidal_ideation', 'harm_to_others', 'overdose']);
  for (const risk of riskScan(text)) {
    items.push({
      kind: 'risk',
      key: str(risk.id),
      payload: {
        label: risk.label,
        severity: critical.has(str(risk.id)) ? 'critical' : 'warning',
        detail: risk.nudge,
        snippet: risk.snippet,
      },
    });
  }

  for (const { theme, words } of THEMES) {
    if (!words.test(text)) continue;
    const before = earlier.filter((session) => words.test(noteText(session)));
    if (!before.length) continue;
    const oldest = before[before.length - 1]!;
    items.push({
      kind: 'continuity',
      key: theme,
      payload: {
        theme,
        dates: before.map((session) => str(session.session_date)).slice(0, 6),
        context: snippet(noteText(oldest), words),
      },
    });
  }

  const last = earlier[0];
  const lastPlan = last ? sentences(planOf(last)).slice(0, 4) : [];
  const here = new Set(keyWords(text));
  const unmet: string[] = [];
  for (const goal of lastPlan) {
    const words = keyWords(goal);
    const shared = words.filter((word) => here.has(word));
    const met = words.length > 0 && shared.length / words.length >= 0.3;
    if (!met) unmet.push(goal);
    items.push({
      kind: 'goal',
      key: goal.slice(0, 120),
      payload: {
        goal,
        session_link: met ? `This note mentions ${shared.slice(0, 3).join(', ')}.` : 'Not mentioned in this note.',
        progress: met ? 'addressed' : 'not addressed',
        from_date: str(last?.session_date),
      },
    });
  }

  const plan = planOf(record);
  const suggest = (suggestion: string, rationale: string) =>
    items.push({ kind: 'plan', key: suggestion.slice(0, 120), payload: { suggestion, rationale } });
  if (items.some((item) => item.kind === 'risk') && !/safety plan/i.test(text))
    suggest(
      'Review and update the safety plan with the client.',
      'The note raises risk but records no safety plan review.',
    );
  for (const goal of unmet.slice(0, 2))
    suggest(`Follow up on: ${goal}`, `Planned on ${str(last?.session_date)} and not mentioned in this note.`);
  if (!/\b(next session|follow[- ]up|weekly|next week|in \d+ weeks?)\b/i.test(plan))
    suggest('Schedule the next session and note its date.', 'The plan does not say when the client is seen next.');
  return items;
}

export interface EnrichOwner {
  patientId: number;
  sessionId: number;
}

/** The session and its chart, refused unless both are this clinician's. */
export function ownerOf(db: Db, therapistId: number, sessionId: number): EnrichOwner {
  const patientId = db.prepare('SELECT patient_id FROM patient_sessions WHERE id = ?').pluck().get(sessionId) as
    number | undefined;
  if (patientId === undefined) throw notFound('Session not found.');
  getPatient(db, therapistId, patientId);
  return { patientId, sessionId };
}

const GROUPS: Record<Kind, string> = {
  icd10: 'icd10_suggestions',
  risk: 'risk_flags',
  continuity: 'continuity_threads',
  goal: 'goal_alignment',
  plan: 'plan_suggestions',
};

function answer(db: Db, sessionId: number): Fields {
  const rows = db
    .prepare('SELECT id, kind, payload, status FROM session_enrichments WHERE session_id = ? ORDER BY id')
    .all(sessionId) as { id: number; kind: Kind; payload: string; status: string }[];
  const out: Fields = { session_id: sessionId };
  for (const group of Object.values(GROUPS)) out[group] = [];
  for (const row of rows) {
    (out[GROUPS[row.kind]] as Fields[]).push({
      id: row.id,
      status: row.status,
      ...(JSON.parse(row.payload) as Fields),
    });
  }
  return out;
}

/** Enriches the stored note; open items are rebuilt, decided ones stay as decided. */
export function enrichSession(db: Db, therapistId: number, sessionId: number): Fields {
  const { patientId } = ownerOf(db, therapistId, sessionId);
  const record = getSession(db, therapistId, patientId, sessionId);
  const all = listSessions(db, therapistId, patientId);
  const earlier = all.filter(
    (session) =>
      session.id !== sessionId &&
      (str(session.session_date) < str(record.session_date) ||
        (session.session_date === record.session_date && Number(session.id) < sessionId)),
  );
  const patient = getPatient(db, therapistId, patientId) as Fields;
  const items = enrichmentItems(record, earlier, `${str(patient.diagnoses)} ${str(patient.icd10_codes)}`);
  db.transaction(() => {
    db.prepare("DELETE FROM session_enrichments WHERE session_id = ? AND status = 'open'").run(sessionId);
    const insert = db.prepare(
      'INSERT INTO session_enrichments (session_id, kind, item_key, payload) VALUES (?, ?, ?, ?) ON CONFLICT (session_id, kind, item_key) DO NOTHING',
    );
    for (const item of items) insert.run(sessionId, item.kind, item.key, JSON.stringify(item.payload));
  })();
  return answer(db, sessionId);
}

export function decideSuggestion(
  db: Db,
  therapistId: number,
  sessionId: number,
  suggestionId: number,
  status: 'accepted' | 'dismissed',
): Fields {
  ownerOf(db, therapistId, sessionId);
  const result = db
    .prepare('UPDATE session_enrichments SET status = ?, decided_at = ? WHERE id = ? AND session_id = ?')
    .run(status, new Date().toISOString(), suggestionId, sessionId);
  if (result.changes === 0) throw badRequest('That suggestion is not part of this note.');
  const row = db
    .prepare('SELECT id, kind, payload, status FROM session_enrichments WHERE id = ?')
    .get(suggestionId) as {
    id: number;
    kind: Kind;
    payload: string;
    status: string;
  };
  return { suggestion: { id: row.id, kind: row.kind, status: row.status, ...(JSON.parse(row.payload) as Fields) } };
}
