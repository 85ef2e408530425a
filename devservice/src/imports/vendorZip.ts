import { configure, type Entry, type FileEntry, Uint8ArrayReader, ZipReader } from '@zip.js/zip.js';
import { ApiError, badRequest } from '../http.js';
import { parseCsvRows } from './store.js';

// Node has no web workers for the library to use; decompression runs in line.
configure({ useWebWorkers: false });

/** Read at most this many clients; the rest are reported, not dropped silently. */
export const MAX_ZIP_CLIENTS = 500;
const MAX_ENTRIES = 5000;

/**
 * How far an export may unpack: a small file can claim, or really hold, gigabytes. Sizes are
 * checked as declared before an entry is opened and as they really come while it is unpacked.
 */
export interface UnpackLimits {
  indexBytes: number;
  entryBytes: number;
  totalBytes: number;
}
export const UNPACK_LIMITS: UnpackLimits = {
  indexBytes: 10 * 1024 * 1024,
  entryBytes: 50 * 1024 * 1024,
  totalBytes: 200 * 1024 * 1024,
};
export const EXPORT_TOO_LARGE = 'This export unpacks to more than Nuvo reads at once. Export fewer clients at a time.';
/** Names and fields come back to the page: long ones are cut, never echoed whole. */
const MAX_TEXT_CHARS = 200;
const cut = (value: string) => (value.length > MAX_TEXT_CHARS ? `${value.slice(0, MAX_TEXT_CHARS - 1)}…` : value);

class UnpackBudget {
  exceeded = false;
  constructor(private left: number) {}

  /** A sink that counts an entry's bytes against its own cap and the whole export's. */
  sink(cap: number, keep: Uint8Array[] | null): WritableStream<Uint8Array> {
    let entry = 0;
    return new WritableStream<Uint8Array>({
      write: (chunk) => {
        entry += chunk.length;
        this.left -= chunk.length;
        if (entry > cap || this.left < 0) {
          this.exceeded = true;
          throw new ApiError(413, EXPORT_TOO_LARGE);
        }
        keep?.push(chunk);
      },
    });
  }

  refuse(): never {
    this.exceeded = true;
    throw new ApiError(413, EXPORT_TOO_LARGE);
  }
}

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
export async function readVendorZip(
  bytes: Uint8Array,
  password: string,
  limits: UnpackLimits = UNPACK_LIMITS,
): Promise<ZipReview> {
  const budget = new UnpackBudget(limits.totalBytes);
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
    if (index.uncompressedSize > limits.indexBytes) budget.refuse();
    let csv: string;
    try {
      const parts: Uint8Array[] = [];
      await index.getData(budget.sink(limits.indexBytes, parts), { password: password || undefined });
      csv = Buffer.concat(parts).toString('utf8');
    } catch {
      if (budget.exceeded) budget.refuse();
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
      if (entry.uncompressedSize > limits.entryBytes) budget.refuse();
      try {
        // Opened only to know it can be read; nothing of it is kept.
        await entry.getData(budget.sink(limits.entryBytes, null), { password: password || undefined });
        documents.set(folder.toLowerCase(), (documents.get(folder.toLowerCase()) ?? 0) + 1);
      } catch {
        if (budget.exceeded) budget.refuse();
        unreadable.push({ name: cut(entry.filename.split('/').pop() ?? entry.filename) });
      }
    }

    const clients = rows
      .map((row, i) => {
        const first = column(row, 'first_name', 'client_first_name');
        const last = column(row, 'last_name', 'client_last_name');
        const dob = column(row, 'date_of_birth', 'dob');
        return {
          key: `row-${i + 1}`,
          first_name: cut(first),
          last_name: cut(last),
          email: cut(column(row, 'email', 'email_address')),
          phone: cut(column(row, 'mobile_phone', 'phone', 'phone_number')),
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
