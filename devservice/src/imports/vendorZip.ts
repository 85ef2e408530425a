import { configure, type Entry, type FileEntry, TextWriter, Uint8ArrayReader, ZipReader } from '@zip.js/zip.js';
import { badRequest } from '../http.js';
import { parseCsvRows } from './store.js';

// Node has no web workers for the library to use; decompression runs in line.
configure({ useWebWorkers: false });

/** Read at most this many clients; the rest are reported, not dropped silently. */
export const MAX_ZIP_CLIENTS = 500;
const MAX_ENTRIES = 5000;

export interface FoundClient {
  key: string;
  first_name: string;
  last_name: string;
  email: string;
  phone: string;
  date_of_birth: string | null;
  document_count: number;
}

export interface ZipReview {
  clients: FoundClient[];
  psy_note_count: number;
  unreadable: { name: string }[];
  truncated: string | null;
}

const column = (row: Record<string, string>, ...names: string[]) => {
  for (const name of names) {
    const value = row[name];
    if (typeof value === 'string' && value.trim()) return value.trim();
  }
  return '';
};

/**
 * The vendor's chart export: "clients.csv" at the top, each client's documents under
 * "Clients/<First Last>/". Psychotherapy notes are counted and never imported; documents
 * that cannot be decrypted or read are named so the clinician can fetch them by hand.
 */
export async function readVendorZip(bytes: Uint8Array, password: string): Promise<ZipReview> {
  let reader: ZipReader<Uint8Array>;
  let entries;
  try {
    reader = new ZipReader(new Uint8ArrayReader(bytes), { password: password || undefined });
    entries = await reader.getEntries();
  } catch {
    throw badRequest('Could not read that export.');
  }
  try {
    const isFile = (e: Entry): e is FileEntry => !e.directory;
    const index = entries.filter(isFile).find((e) => /(^|\/)clients\.csv$/i.test(e.filename));
    if (!index) throw badRequest('This export has no clients.csv; choose the full chart export ZIP.');
    let csv: string;
    try {
      csv = await index.getData(new TextWriter(), { password: password || undefined });
    } catch {
      throw badRequest(
        password ? 'That password did not open the export.' : 'This export is password-protected; enter its password.',
      );
    }
    let rows: Record<string, string>[];
    try {
      rows = parseCsvRows(csv);
    } catch {
      throw badRequest('Could not read that export.');
    }

    const documents = new Map<string, number>();
    let psyNotes = 0;
    const unreadable: { name: string }[] = [];
    for (const entry of entries.slice(0, MAX_ENTRIES)) {
      if (!isFile(entry) || entry === index) continue;
      const match = /^(?:.*\/)?Clients\/([^/]+)\/(.+)$/i.exec(entry.filename);
      if (!match) continue;
      const [, folder = '', name = ''] = match;
      if (/psychotherapy[ _-]?note/i.test(name)) {
        psyNotes += 1;
        continue;
      }
      try {
        await entry.getData(new TextWriter(), { password: password || undefined });
        documents.set(folder.toLowerCase(), (documents.get(folder.toLowerCase()) ?? 0) + 1);
      } catch {
        unreadable.push({ name: entry.filename.split('/').pop() ?? entry.filename });
      }
    }

    const clients = rows
      .map((row, i) => {
        const first = column(row, 'first_name', 'client_first_name');
        const last = column(row, 'last_name', 'client_last_name');
        const dob = column(row, 'date_of_birth', 'dob');
        return {
          key: `row-${i + 1}`,
          first_name: first,
          last_name: last,
          email: column(row, 'email', 'email_address'),
          phone: column(row, 'mobile_phone', 'phone', 'phone_number'),
          date_of_birth: /^\d{4}-\d{2}-\d{2}$/.test(dob) ? dob : null,
          document_count: documents.get(`${first} ${last}`.trim().toLowerCase()) ?? 0,
        };
      })
      .filter((c) => c.first_name || c.last_name);
    const over = clients.length > MAX_ZIP_CLIENTS || entries.length > MAX_ENTRIES;
    return {
      clients: clients.slice(0, MAX_ZIP_CLIENTS),
      psy_note_count: psyNotes,
      unreadable,
      truncated: over
        ? `Only the first ${MAX_ZIP_CLIENTS} clients and ${MAX_ENTRIES} files were read. Import these, then export the rest separately.`
        : null,
    };
  } finally {
    await reader.close();
  }
}
