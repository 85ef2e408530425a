import type { Db } from '../db.js';
import type { ChartEvent, ChartRecordSource, ExportFile } from '../shared/chartRecords.js';
import { chartVersions, type DiagramKind } from './store.js';

/** Saved drawings on the timeline (autosaves would only crowd it) and the newest of each in the export. */

const NAMES: Record<DiagramKind, string> = { genogram: 'Family map', ecomap: 'Ecomap', canvas: 'Clinical canvas' };
const AUTOSAVED = 'Autosaved';

const events = (db: Db, patientId: number): ChartEvent[] =>
  chartVersions(db, patientId)
    .filter((version) => version.change_note !== AUTOSAVED)
    .map((version) => ({
      id: `${version.kind}-version:${version.id}`,
      source: version.kind,
      title: `${NAMES[version.kind]} saved`,
      action: 'saved',
      detail: version.change_note || version.title,
      severity: 'info',
      actor: 'clinician',
      createdAt: version.created_at,
    }));

const exportFiles = (db: Db, patientId: number): ExportFile[] => {
  const newest = new Map<DiagramKind, ReturnType<typeof chartVersions>[number]>();
  for (const version of chartVersions(db, patientId)) newest.set(version.kind, version);
  return [...newest.values()].map((version) => ({
    folder: 'diagrams',
    name: `${NAMES[version.kind]} ${version.title}`.trim(),
    extension: 'json',
    content: JSON.stringify(
      {
        title: version.title,
        clinical_summary: version.clinical_summary,
        saved_at: version.created_at,
        drawing: version.content,
      },
      null,
      2,
    ),
  }));
};

export const diagramRecords: ChartRecordSource = {
  kind: 'diagram',
  events,
  exportFiles,
  summary: (db, patientId) => ({ diagram_versions: chartVersions(db, patientId).length }),
};
