import { Readable } from 'node:stream';
import type { ReadableStream as NodeReadableStream } from 'node:stream/web';
import { configure, TextReader, Uint8ArrayReader, ZipWriter } from '@zip.js/zip.js';
import type { Db } from '../db.js';
import type { PatientRecord } from '../patients/store.js';
import { chartRecordSources, type ExportContext, type ExportFile, safeEntryName } from '../shared/chartRecords.js';
import { allEvents } from './timeline.js';

configure({ useWebWorkers: false });

/** "Ana María O'Neil" → "Ana-Mar-a-O-Neil": the file name's part that names the client. */
export function recordSlug(name: unknown): string {
  const slug = (typeof name === 'string' ? name : '').replace(/[^A-Za-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return slug || 'client';
}

/** Entry paths unique within the archive: a second "notes/x.txt" becomes "notes/x (2).txt". */
export function entryPaths(files: readonly ExportFile[]): string[] {
  const used = new Set<string>();
  return files.map((file) => {
    const folder = safeEntryName(file.folder, 'other');
    const stem = safeEntryName(file.name);
    const extension = safeEntryName(file.extension, 'txt').replace(/[^A-Za-z0-9]/g, '') || 'txt';
    let candidate = `${folder}/${stem}.${extension}`;
    for (let n = 2; used.has(candidate.toLowerCase()); n += 1) candidate = `${folder}/${stem} (${n}).${extension}`;
    used.add(candidate.toLowerCase());
    return candidate;
  });
}

/** Everything the export holds, gathered from every registered source. */
export function exportContents(db: Db, patient: PatientRecord, context: ExportContext) {
  const sources = chartRecordSources();
  const files = sources.flatMap((source) => source.exportFiles?.(db, patient.id, context) ?? []);
  const summaries = Object.fromEntries(
    sources.flatMap((source) => (source.summary ? [[source.kind, source.summary(db, patient.id)]] : [])),
  );
  const record = {
    exported_at: context.exportedAt,
    time_zone: context.zone,
    client: patient,
    summary: summaries,
    timeline: allEvents(db, patient.id, context.zone),
    files: entryPaths(files),
  };
  return { files, record, summaries };
}

/**
 * The archive as a stream: each entry is compressed and sent as it is added, so the whole ZIP is
 * never held in memory. A failure part way aborts the stream, and the download fails visibly
 * instead of ending as a short, valid-looking file.
 */
export function zipStream(files: readonly ExportFile[], record: unknown): Readable {
  const { readable, writable } = new TransformStream<Uint8Array, Uint8Array>();
  const writer = new ZipWriter(writable);
  const paths = entryPaths(files);
  void (async () => {
    try {
      await writer.add('record.json', new TextReader(`${JSON.stringify(record, null, 2)}\n`));
      for (const [index, file] of files.entries()) {
        const path = paths[index] as string;
        await writer.add(
          path,
          typeof file.content === 'string' ? new TextReader(file.content) : new Uint8ArrayReader(file.content),
        );
      }
      await writer.close();
    } catch (error) {
      await writable.abort(error).catch(() => undefined);
    }
  })();
  return Readable.fromWeb(readable as NodeReadableStream<Uint8Array>);
}
