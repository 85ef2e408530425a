/**
 * The stored canvas drawing: the whiteboard's elements and files as it gives them, with only the
 * view settings worth keeping. Everything read from the service is checked here, so a damaged
 * record opens as an empty drawing rather than breaking the editor.
 */

export interface CanvasAppState {
  [key: string]: unknown;
  viewBackgroundColor: string;
  theme: 'light' | 'dark';
  zoom?: unknown;
  scrollX?: unknown;
  scrollY?: unknown;
}

export interface CanvasEnvelope {
  version: 1;
  kind: 'clinical_canvas';
  elements: unknown[];
  appState: CanvasAppState;
  files: Record<string, unknown>;
  viewport: { x: number; y: number; scale: number };
  groups: [];
  annotations: [];
}

export interface CanvasVersion {
  id: number | string;
  change_note?: string | null;
  created_at?: string | null;
}

export interface CanvasRecord {
  title?: string | null;
  clinical_summary?: string | null;
  versions?: CanvasVersion[] | null;
  envelope?: unknown;
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && Object.getPrototypeOf(value) === Object.prototype;

const finiteOr = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

/** The editor's zoom is an object ({value}) in the whiteboard; older saves may hold a bare number. */
const zoomValue = (zoom: unknown): unknown => (isPlainObject(zoom) ? zoom.value : zoom);

export function sanitizeAppState(appState: unknown): CanvasAppState {
  const source = isPlainObject(appState) ? appState : {};
  const background =
    typeof source.viewBackgroundColor === 'string' && source.viewBackgroundColor.trim() ? source.viewBackgroundColor : '#ffffff';
  const kept: CanvasAppState = { viewBackgroundColor: background, theme: source.theme === 'dark' ? 'dark' : 'light' };
  for (const key of ['zoom', 'scrollX', 'scrollY'] as const) if (key in source) kept[key] = source[key];
  return kept;
}

export function buildEnvelope(elements: readonly unknown[], appState: unknown, files: unknown): CanvasEnvelope {
  const state = sanitizeAppState(appState);
  return {
    version: 1,
    kind: 'clinical_canvas',
    elements: [...elements],
    appState: state,
    files: isPlainObject(files) ? files : {},
    viewport: { x: finiteOr(state.scrollX, 0), y: finiteOr(state.scrollY, 0), scale: finiteOr(zoomValue(state.zoom), 1) },
    groups: [],
    annotations: [],
  };
}

export const EMPTY_ENVELOPE: CanvasEnvelope = buildEnvelope([], {}, {});

/** What the editor opens with: the stored elements (none when not a list), settings and files (none when not a plain object). */
export function readEnvelope(envelope: unknown): { elements: unknown[]; appState: CanvasAppState; files: Record<string, unknown> } {
  if (!isPlainObject(envelope)) return { elements: [], appState: sanitizeAppState({}), files: {} };
  const appState = sanitizeAppState(envelope.appState);
  // The whiteboard wants its zoom as {value}; a bare number from an older save is wrapped, a bad one dropped.
  const zoom = finiteOr(zoomValue(appState.zoom), NaN);
  if (Number.isFinite(zoom)) appState.zoom = { value: zoom };
  else delete appState.zoom;
  for (const key of ['scrollX', 'scrollY'] as const) if (!Number.isFinite(appState[key])) delete appState[key];
  return {
    elements: Array.isArray(envelope.elements) ? envelope.elements : [],
    appState,
    files: isPlainObject(envelope.files) ? envelope.files : {},
  };
}

/**
 * What makes two saves the same drawing: the title, the summary, every element at its version and
 * the files. Scrolling and zooming alone change none of it.
 */
export function sceneFingerprint(title: string, summary: string, elements: readonly unknown[], files: Record<string, unknown>): string {
  const shape = elements.map((element) => {
    const e = isPlainObject(element) ? element : {};
    return [e.id, e.version, e.versionNonce, e.isDeleted === true];
  });
  return JSON.stringify([title, summary, shape, Object.keys(files).sort()]);
}

/** "{name}-canvas.{ext}": every run of characters other than ASCII letters, digits, "_" and "-" becomes "_". */
export function exportFileName(
  displayName: string | null | undefined,
  clientId: string | null | undefined,
  extension: 'png' | 'svg',
): string {
  const name = (displayName ?? '').trim() || (clientId ?? '').trim() || 'canvas';
  return `${name.replace(/[^A-Za-z0-9_-]+/g, '_')}-canvas.${extension}`;
}

export const SAVE_STATES = ['idle', 'dirty', 'saving', 'saved', 'failed'] as const;
export type SaveState = (typeof SAVE_STATES)[number];
