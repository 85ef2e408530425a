import { phrase } from '../../core/i18n';
import { readStatus, type SidecarStatus } from './setup.logic';
import { SIDECAR_ORIGIN } from './sidecar';

export const MODEL_FILE_MESSAGES = {
  notModel: phrase('This file is not a GGUF model.'),
  failed: phrase('The model file could not be brought in. Please try again.'),
};

/**
 * Whether a file's first bytes are a GGUF header the local server can read: "GGUF" and a
 * format version from 1 to 3. The server checks again; this only spares a long copy of a
 * file that was picked by mistake.
 */
export function looksLikeGguf(head: Uint8Array): boolean {
  if (head.length < 8) return false;
  if (String.fromCharCode(head[0]!, head[1]!, head[2]!, head[3]!) !== 'GGUF') return false;
  const version = new DataView(head.buffer, head.byteOffset, 8).getUint32(4, true);
  return version >= 1 && version <= 3;
}

/** The server's own sentence for a refusal, else ours. */
function refusal(body: string): string {
  try {
    const parsed: unknown = JSON.parse(body);
    const detail = parsed !== null && typeof parsed === 'object' ? (parsed as Record<string, unknown>).detail : undefined;
    return typeof detail === 'string' && detail.trim() !== '' ? detail : MODEL_FILE_MESSAGES.failed;
  } catch {
    return MODEL_FILE_MESSAGES.failed;
  }
}

/**
 * Sends a model file to the local server, which checks, hashes and keeps it as it arrives,
 * then starts loading it. XMLHttpRequest rather than fetch: only it reports upload progress,
 * which for a file of several gigabytes is the only sign that anything is happening.
 */
export async function bringInModelFile(file: Blob & { name: string }, onProgress: (fraction: number) => void): Promise<SidecarStatus> {
  const head = new Uint8Array(await file.slice(0, 8).arrayBuffer());
  if (!looksLikeGguf(head)) throw new Error(MODEL_FILE_MESSAGES.notModel);
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('POST', `${SIDECAR_ORIGIN}/nuvo/models/import?name=${encodeURIComponent(file.name)}`);
    request.setRequestHeader('Content-Type', 'application/octet-stream');
    request.upload.onprogress = (event) => {
      if (event.lengthComputable && event.total > 0) onProgress(event.loaded / event.total);
    };
    request.onload = () => {
      if (request.status === 200) {
        try {
          resolve(readStatus(JSON.parse(request.responseText) as Record<string, unknown>));
        } catch {
          reject(new Error(MODEL_FILE_MESSAGES.failed));
        }
      } else {
        reject(new Error(refusal(request.responseText)));
      }
    };
    request.onerror = () => reject(new Error(MODEL_FILE_MESSAGES.failed));
    request.onabort = () => reject(new Error(MODEL_FILE_MESSAGES.failed));
    request.send(file);
  });
}
