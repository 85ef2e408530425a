import { apiBase, apiFetch, errorMessage } from '../api';
import { isInAppPath } from './links';

/** A file name safe on every system: each run of characters other than letters and digits becomes "_". */
export function safeFileName(base: string, extension: string): string {
  const stem = base.replace(/[^A-Za-z0-9]+/g, '_') || 'download';
  return `${stem}.${extension}`;
}

function saveBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The click has handed the blob to the browser's download by now.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** Bytes made on this machine (a PDF, an export) saved as a file. */
export function downloadBytes(fileName: string, bytes: Uint8Array, type: string): void {
  saveBlob(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }), fileName);
}

export function downloadText(fileName: string, text: string, type = 'text/plain;charset=utf-8'): void {
  saveBlob(new Blob([text], { type }), fileName);
}

/**
 * A file behind the service's sign-in: fetched with the session (bearer header or cookie), never
 * by putting a token in a link. Resolves to an error sentence, or null when saved.
 */
export async function downloadAuthenticated(path: string, fileName: string, fallback = 'Download failed.'): Promise<string | null> {
  try {
    const response = await apiFetch(path, { headers: { Accept: '*/*' } });
    if (!response.ok) return errorMessage(response, fallback);
    saveBlob(await response.blob(), fileName);
    return null;
  } catch (error) {
    return error instanceof Error && error.message ? error.message : fallback;
  }
}

/**
 * The service path a download link may be fetched at with the session, or null when it points
 * anywhere else. The session's token goes to the service only: a path on it, or an absolute
 * address on the service's own origin. Other sites, "//host" and schemes like "javascript:" are
 * refused rather than followed.
 */
export function serviceDownloadPath(link: unknown, serviceApi: string = apiBase()): string | null {
  if (typeof link !== 'string' || link.trim() === '') return null;
  const value = link.trim();
  if (isInAppPath(value)) return value.startsWith('/api/') ? value.slice(4) : value;
  let url: URL;
  let api: URL;
  try {
    url = new URL(value);
    // A tab's calls go to its own origin ("/api"), the desktop's to the service's address.
    api = new URL(serviceApi, serviceApi.startsWith('/') ? globalThis.location?.origin : undefined);
  } catch {
    return null;
  }
  if (url.origin !== api.origin || url.username || url.password) return null;
  const prefix = api.pathname.replace(/\/$/, '');
  const path = url.pathname + url.search;
  if (!path.startsWith(`${prefix}/`)) return null;
  return path.slice(prefix.length);
}
