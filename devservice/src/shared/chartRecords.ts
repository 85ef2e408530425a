import type { Db } from '../db.js';

/**
 * Every dated thing of a chart, from whichever area keeps it. An area registers its records once
 * from its own area module; the chart's timeline and the full-record export read them all through
 * here, so neither needs to know which areas exist.
 */

export type EventSeverity = 'error' | 'warn' | 'success' | 'info';

export interface ChartEvent {
  /** Unique across sources: the source's kind and its own record id. */
  id: string;
  source: string;
  title: string;
  action: string;
  detail: string;
  severity: EventSeverity;
  /** 'nuvo' marks what the service did by itself; 'client' what the client did in the portal. */
  actor: 'clinician' | 'nuvo' | 'client';
  /** An instant (ISO, with zone). */
  createdAt: string;
  /** For records dated by calendar day only (a session's date): that day, read as is, never as UTC midnight. */
  day?: string;
}

/** What an export file may need beyond the chart: whose clock dates are read on, and when. */
export interface ExportContext {
  zone: string;
  exportedAt: string;
  patientName: string;
  therapistName: string;
}

export interface ExportFile {
  /** The folder in the archive ("notes", "plans", ...). */
  folder: string;
  /** A name for the file; the export makes it safe, so it may be any record title. */
  name: string;
  extension: string;
  content: string | Uint8Array;
}

export interface ChartRecordSource {
  kind: string;
  events(db: Db, patientId: number): ChartEvent[];
  exportFiles?(db: Db, patientId: number, context: ExportContext): ExportFile[];
  /** What the record's JSON summary holds of this kind (counts, current state). */
  summary?(db: Db, patientId: number): unknown;
}

const sources = new Map<string, ChartRecordSource>();

export function registerChartRecords(source: ChartRecordSource): void {
  sources.set(source.kind, source);
}

export function chartRecordSources(): ChartRecordSource[] {
  return [...sources.values()];
}

/**
 * An archive entry name that stays inside its folder on every system: no separators, no "..",
 * no control or reserved characters, no leading dots, kept short.
 */
export function safeEntryName(name: string, fallback = 'record'): string {
  const cleaned = name
    .normalize('NFC')
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f<>:"/\\|?*]+/g, ' ')
    .replace(/\.{2,}/g, ' ')
    .replace(/(^|\s)\.(?=\s|$)/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/^[.\s-]+|[.\s]+$/g, '')
    .slice(0, 80)
    .trim();
  return cleaned || fallback;
}
