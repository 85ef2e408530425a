import type { Migration } from '../db.js';

/**
 * Family maps, ecomaps and canvases of a chart: the current drawing, and every saved version kept
 * whole so an old one opens as it was. Versions are only ever added.
 */
export const migrations: readonly Migration[] = [
  {
    version: 560,
    name: 'diagrams of a chart and their versions',
    up: `
    CREATE TABLE chart_diagrams (
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      kind TEXT NOT NULL CHECK (kind IN ('genogram', 'ecomap', 'canvas')),
      title TEXT NOT NULL DEFAULT '',
      clinical_summary TEXT NOT NULL DEFAULT '',
      content TEXT,
      ai_draft TEXT,
      updated_at TEXT NOT NULL,
      PRIMARY KEY (patient_id, kind)
    ) STRICT;
    CREATE TABLE chart_diagram_versions (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      kind TEXT NOT NULL CHECK (kind IN ('genogram', 'ecomap', 'canvas')),
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      change_note TEXT NOT NULL DEFAULT '',
      title TEXT NOT NULL DEFAULT '',
      clinical_summary TEXT NOT NULL DEFAULT '',
      content TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX chart_diagram_versions_chart ON chart_diagram_versions (patient_id, kind, id);
    CREATE TRIGGER chart_diagram_versions_append_only BEFORE UPDATE ON chart_diagram_versions
    BEGIN SELECT RAISE(ABORT, 'chart_diagram_versions is append-only'); END;`,
  },
];
