import type { Db } from '../db.js';
import { badRequest, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';

/**
 * The drawings of a chart (family map, ecomap, canvas) kept one way: the current drawing beside an
 * append-only list of versions, each stored whole. Saving the very drawing the newest version
 * already holds adds nothing, so a manual save followed by an autosave of the same scene leaves one
 * version, not two.
 */

export type DiagramKind = 'genogram' | 'ecomap' | 'canvas';

export interface VersionSummary {
  id: number;
  change_note: string;
  created_at: string;
}

export interface DiagramVersion extends VersionSummary {
  title: string;
  clinical_summary: string;
  content: unknown;
}

export interface DiagramRecord {
  title: string;
  clinical_summary: string;
  content: unknown;
  versions: VersionSummary[];
  ai_draft: unknown;
}

export interface DiagramSave {
  title: string;
  clinical_summary: string;
  change_note: string;
  content: unknown;
}

/** The longest drawing one save may hold (a canvas with pasted images is the big one). */
export const MAX_CONTENT_CHARS = 8_000_000;
/** Versions listed with a record; older ones stay stored and open by id. */
export const LISTED_VERSIONS = 100;

interface Row {
  title: string;
  clinical_summary: string;
  content: string | null;
  ai_draft: string | null;
}

const parse = (text: string | null): unknown => {
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
};

export function getDiagram(db: Db, therapistId: number, patientId: number, kind: DiagramKind): DiagramRecord {
  getPatient(db, therapistId, patientId);
  const row = db
    .prepare('SELECT title, clinical_summary, content, ai_draft FROM chart_diagrams WHERE patient_id = ? AND kind = ?')
    .get(patientId, kind) as Row | undefined;
  const versions = db
    .prepare(
      `SELECT id, change_note, created_at FROM chart_diagram_versions
        WHERE patient_id = ? AND kind = ? ORDER BY id DESC LIMIT ?`,
    )
    .all(patientId, kind, LISTED_VERSIONS) as VersionSummary[];
  return {
    title: row?.title ?? '',
    clinical_summary: row?.clinical_summary ?? '',
    content: parse(row?.content ?? null),
    versions,
    ai_draft: parse(row?.ai_draft ?? null),
  };
}

/** The stored form a save is compared by: what the clinician sees, not when or why it was saved. */
const sameness = (title: string, summary: string, content: string) => JSON.stringify([title, summary, content]);

export function saveDiagram(
  db: Db,
  therapistId: number,
  patientId: number,
  kind: DiagramKind,
  save: DiagramSave,
  now = new Date().toISOString(),
): { version_id: number; unchanged: boolean } {
  getPatient(db, therapistId, patientId);
  const content = JSON.stringify(save.content);
  if (content.length > MAX_CONTENT_CHARS)
    throw badRequest('That drawing is too large to save. Remove large images and try again.');
  return db.transaction(() => {
    const newest = db
      .prepare(
        `SELECT id, title, clinical_summary, content FROM chart_diagram_versions
          WHERE patient_id = ? AND kind = ? ORDER BY id DESC LIMIT 1`,
      )
      .get(patientId, kind) as { id: number; title: string; clinical_summary: string; content: string } | undefined;
    if (
      newest &&
      sameness(newest.title, newest.clinical_summary, newest.content) ===
        sameness(save.title, save.clinical_summary, content)
    ) {
      return { version_id: newest.id, unchanged: true };
    }
    db.prepare(
      `INSERT INTO chart_diagrams (patient_id, kind, title, clinical_summary, content, updated_at)
       VALUES (?, ?, ?, ?, ?, ?)
       ON CONFLICT (patient_id, kind) DO UPDATE SET title = excluded.title,
         clinical_summary = excluded.clinical_summary, content = excluded.content, updated_at = excluded.updated_at`,
    ).run(patientId, kind, save.title, save.clinical_summary, content, now);
    const result = db
      .prepare(
        `INSERT INTO chart_diagram_versions (patient_id, kind, author_id, change_note, title, clinical_summary, content, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(patientId, kind, therapistId, save.change_note, save.title, save.clinical_summary, content, now);
    return { version_id: Number(result.lastInsertRowid), unchanged: false };
  })();
}

export function getVersion(
  db: Db,
  therapistId: number,
  patientId: number,
  kind: DiagramKind,
  versionId: number,
): DiagramVersion {
  getPatient(db, therapistId, patientId);
  const row = db
    .prepare(
      `SELECT id, change_note, created_at, title, clinical_summary, content FROM chart_diagram_versions
        WHERE id = ? AND patient_id = ? AND kind = ?`,
    )
    .get(versionId, patientId, kind) as
    (VersionSummary & { title: string; clinical_summary: string; content: string }) | undefined;
  if (!row) throw notFound('Version not found.');
  return { ...row, content: parse(row.content) };
}

/** The newest AI draft waits with the record until the clinician applies or replaces it. */
export function storeDraft(
  db: Db,
  patientId: number,
  kind: DiagramKind,
  draft: unknown,
  now = new Date().toISOString(),
): void {
  db.prepare(
    `INSERT INTO chart_diagrams (patient_id, kind, ai_draft, updated_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (patient_id, kind) DO UPDATE SET ai_draft = excluded.ai_draft`,
  ).run(patientId, kind, JSON.stringify(draft), now);
}

/** Every version of every drawing of a chart, oldest first: the chart's timeline and export read them. */
export function chartVersions(db: Db, patientId: number): (DiagramVersion & { kind: DiagramKind })[] {
  const rows = db
    .prepare(
      `SELECT id, kind, change_note, created_at, title, clinical_summary, content FROM chart_diagram_versions
        WHERE patient_id = ? ORDER BY id`,
    )
    .all(patientId) as (VersionSummary & {
    kind: DiagramKind;
    title: string;
    clinical_summary: string;
    content: string;
  })[];
  return rows.map((row) => ({ ...row, content: parse(row.content) }));
}
