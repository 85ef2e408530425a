import type { AiProvider } from '../ai/provider.js';
import type { Db } from '../db.js';
import { type Fields, notFound } from '../http.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { latestNews } from './news.js';

export type BriefType = 'daily' | 'crisis';
/** Unsaved syntheses are kept this long; saved ones stay. */
export const KEEP_DAYS = 30;
export const NO_SEARCH =
  'No literature search is connected to this service, so this synthesis cites no studies. Sources listed below are only the news items it was given.';
export const NO_SOURCES =
  'No literature search is connected to this service, so this synthesis cites no studies and lists no sources.';

const TOPICS: Record<BriefType, string[]> = {
  daily: ['Evidence-based practice', 'Measurement-based care'],
  crisis: ['Suicide risk', 'Safety planning', 'Crisis follow-up'],
};

interface BriefRow {
  id: number;
  brief_type: string;
  title: string;
  topics: string;
  content: string;
  articles: string;
  saved: number;
  opened_at: string | null;
  local_date: string;
  created_at: string;
}

const view = (row: BriefRow): Fields => ({
  id: row.id,
  brief_type: row.brief_type,
  title: row.title,
  topics: JSON.parse(row.topics) as string[],
  content: row.content,
  articles: JSON.parse(row.articles) as Fields[],
  saved: row.saved === 1,
  opened_at: row.opened_at,
  local_date: row.local_date,
  created_at: row.created_at,
});

export function listBriefs(db: Db, therapistId: number): Fields[] {
  const cutoff = new Date(Date.now() - KEEP_DAYS * 86_400_000).toISOString();
  db.prepare('DELETE FROM research_briefs WHERE therapist_id = ? AND saved = 0 AND created_at < ?').run(
    therapistId,
    cutoff,
  );
  return (
    db
      .prepare('SELECT * FROM research_briefs WHERE therapist_id = ? ORDER BY created_at DESC, id DESC')
      .all(therapistId) as BriefRow[]
  ).map(view);
}

function ownBrief(db: Db, therapistId: number, id: number): BriefRow {
  const row = db.prepare('SELECT * FROM research_briefs WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    BriefRow | undefined;
  if (!row) throw notFound('That synthesis is no longer there.');
  return row;
}

export function openBrief(db: Db, therapistId: number, id: number): void {
  ownBrief(db, therapistId, id);
  db.prepare('UPDATE research_briefs SET opened_at = COALESCE(opened_at, ?) WHERE id = ?').run(
    new Date().toISOString(),
    id,
  );
}

export function toggleSaved(db: Db, therapistId: number, id: number): boolean {
  const row = ownBrief(db, therapistId, id);
  const saved = row.saved === 1 ? 0 : 1;
  db.prepare('UPDATE research_briefs SET saved = ? WHERE id = ?').run(saved, id);
  return saved === 1;
}

export function deleteBrief(db: Db, therapistId: number, id: number): void {
  ownBrief(db, therapistId, id);
  db.prepare('DELETE FROM research_briefs WHERE id = ?').run(id);
}

/**
 * Writes a synthesis from what the service actually has: the news items of its feed. Its sources
 * are exactly those items, never a reference the model or the composer wrote itself.
 */
export async function generateBrief(db: Db, ai: AiProvider, therapistId: number, type: BriefType): Promise<Fields> {
  const news = latestNews(db, 8);
  const topics = TOPICS[type];
  const focus =
    type === 'crisis'
      ? 'crisis care, suicide risk assessment and safety planning'
      : 'everyday evidence-based outpatient practice';
  const listing = news
    .map((n, i) => `[${i + 1}] ${String(n.title)} (${String(n.source)}): ${String(n.summary)}`)
    .join('\n');
  const answer = await ai.complete(
    [
      {
        role: 'system',
        content:
          'You write short research syntheses for psychotherapists. Use only the items listed; refer to them by their number in brackets. Do not name or cite any study, author, journal or link that is not listed.',
      },
      {
        role: 'user',
        content: `Write a synthesis on ${focus} with practical takeaways.\n\n${listing || 'No items were found.'}`,
      },
    ],
    {
      maxTokens: 900,
      compose: () =>
        `This is the service's stand-in writer, not a model: it summarises nothing and adds nothing of its own.\n\n${
          news.length
            ? news.map((n, i) => `- [${i + 1}] ${String(n.title)}`).join('\n')
            : 'There were no items to draw on.'
        }`,
    },
  );
  // Links in a model's answer are dropped: only the listed items are sources.
  const content = `${answer.replace(/https?:\/\/\S+/g, '').trim()}\n\n_${news.length ? NO_SEARCH : NO_SOURCES}_`;
  const at = new Date().toISOString();
  const title = type === 'crisis' ? 'Crisis care synthesis' : 'Practice research synthesis';
  const id = db
    .prepare(
      'INSERT INTO research_briefs (therapist_id, brief_type, title, topics, content, articles, local_date, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
    )
    .run(
      therapistId,
      type,
      title,
      JSON.stringify(topics),
      content,
      JSON.stringify(news.map((n) => ({ title: n.title, url: n.url, source: n.source }))),
      clinicianToday(db, therapistId),
      at,
    ).lastInsertRowid;
  return view(ownBrief(db, therapistId, Number(id)));
}
