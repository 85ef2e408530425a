import { applyEntityPass, type EntityPassOptions } from './entityPass.logic';
import { ENTITY_REPEAT, PLACEHOLDER_PATTERN, collapseRepeats, scrubWithNames, type ScrubResult } from './scrub.logic';

/**
 * The passes after the patterns. The entity library's pass runs on every machine; the
 * token-classification model, stronger, runs after it where its files are installed. Both are
 * optional by design: when one cannot be had, the result of the passes before it is the answer,
 * the result says which passes ran, and nothing fails.
 */

export interface DeidentifyResult extends ScrubResult {
  /** The entity model ran over the whole text. */
  nerApplied: boolean;
  /** The model could not be used; the text is the pattern result (and the library's, when it ran). */
  nerUnavailable: boolean;
  /**
   * The entity library ran over the whole text (true) or could not be loaded (false). Absent where
   * no library is configured, as in a page built without one.
   */
  libraryApplied?: boolean;
}

/** One entity as token-classification runtimes report it; any field may be missing. */
export interface RawEntity {
  entity_group?: string;
  entity?: string;
  start?: number | null;
  end?: number | null;
  index?: number;
  score?: number;
  word?: string;
}

/** A loaded model: given a chunk of text, the entities found in it, offsets relative to the chunk. */
export type EntityModel = (text: string) => Promise<RawEntity[]>;

export const ENTITY_MODEL = {
  model: 'Xenova/bert-base-NER',
  task: 'token-classification',
  quantized: true,
  logLevel: 'error',
  minScore: 0.6,
  chunkSize: 1400,
} as const;

const TYPE_TO_PLACEHOLDER: Record<string, string> = {
  PER: '[NAME]',
  PERSON: '[NAME]',
  LOC: '[ADDRESS]',
  LOCATION: '[ADDRESS]',
  ORG: '[ORGANIZATION]',
};

/**
 * How the model is obtained. The desktop build plugs in its runtime with the model read from the
 * machine; no loader means no model, and the pattern pass stands alone.
 */
export type EntityModelLoader = () => Promise<EntityModel>;

let loader: EntityModelLoader | null = null;
let pending: Promise<EntityModel> | null = null;
let failed = false;

/** Sets how the model is loaded; takes effect for a page that has not tried to load it yet. */
export function configureEntityModel(next: EntityModelLoader | null): void {
  loader = next;
}

/** Back to "not loaded" with no loader, as on a fresh page. For tests. */
export function resetEntityModel(): void {
  loader = null;
  libraryLoader = null;
  library = null;
  pending = null;
  failed = false;
}

function loadModel(): Promise<EntityModel> {
  // One failed load per page: trying again on every keystroke would only repeat the wait.
  if (failed) return Promise.reject(new Error('NER model unavailable: an earlier load failed'));
  if (pending) return pending;
  const start = loader;
  const attempt = (async () => {
    if (!start) throw new Error('no local model is configured');
    return start();
  })();
  pending = attempt.catch((cause: unknown) => {
    failed = true;
    pending = null;
    throw new Error(`NER model unavailable: ${cause instanceof Error ? cause.message : String(cause)}`);
  });
  return pending;
}

/** How the entity library is obtained: a dynamic import, so that it is fetched only when used. */
export type EntityLibraryLoader = () => Promise<Pick<EntityPassOptions, 'find' | 'isOrdinaryWord'>>;

let libraryLoader: EntityLibraryLoader | null = null;
let library: ReturnType<EntityLibraryLoader> | null = null;

/** Sets how the entity library is loaded; null leaves the pattern pass and the model only. */
export function configureEntityLibrary(next: EntityLibraryLoader | null): void {
  libraryLoader = next;
  library = null;
}

function loadLibrary(): ReturnType<EntityLibraryLoader> | null {
  if (!libraryLoader) return null;
  // A failed import (a chunk lost to an update, say) is tried again next time: it costs nothing
  // like a model download does.
  library ??= libraryLoader().catch((cause: unknown) => {
    library = null;
    throw cause;
  });
  return library;
}

/** Starts loading the entity library; true once it is ready, false when it is missing or fails. */
export async function preloadEntityLibrary(): Promise<boolean> {
  try {
    return (await loadLibrary()) !== null;
  } catch {
    return false;
  }
}

/** Starts loading the model; true once it is ready, false when it cannot be loaded. */
export async function preloadNameModel(): Promise<boolean> {
  try {
    await loadModel();
    return true;
  } catch {
    return false;
  }
}

/**
 * Chunks of at most `size` characters, cut in their last 15% at a paragraph break, else a line
 * break, else a sentence end, so the model sees whole sentences where it can.
 */
export function chunkText(text: string, size: number = ENTITY_MODEL.chunkSize): string[] {
  if (text.length <= size) return [text];
  const chunks: string[] = [];
  let start = 0;
  while (start < text.length) {
    const hardEnd = start + size;
    if (hardEnd >= text.length) {
      chunks.push(text.slice(start));
      break;
    }
    const from = start + Math.max(Math.floor(size * 0.85), 1);
    const window = text.slice(from, hardEnd);
    let cut = hardEnd;
    const blank = window.indexOf('\n\n');
    const line = window.indexOf('\n');
    const sentence = window.search(/[.!?]\s/);
    if (blank >= 0) cut = from + blank + 1;
    else if (line >= 0) cut = from + line + 1;
    else if (sentence >= 0) cut = from + sentence + 2;
    chunks.push(text.slice(start, cut));
    start = cut;
  }
  return chunks;
}

interface Entity {
  placeholder: string;
  start: number;
  end: number;
}

/** The model's entities worth replacing: known types, sound offsets, confident enough, no overlaps. */
export function keptEntities(raw: readonly RawEntity[], chunk: string): Entity[] {
  const found: Entity[] = [];
  for (const item of raw) {
    if (!item || typeof item !== 'object') continue;
    const type = item.entity_group ?? item.entity?.replace(/^[BI]-/, '');
    const start = item.start ?? item.index;
    const end = item.end;
    const score = item.score ?? 0;
    if (!type || typeof start !== 'number' || typeof end !== 'number' || !(end > start)) continue;
    const placeholder = TYPE_TO_PLACEHOLDER[type];
    if (!placeholder || !(score >= ENTITY_MODEL.minScore)) continue;
    found.push({ placeholder, start, end });
  }
  found.sort((a, b) => a.start - b.start || b.end - b.start - (a.end - a.start));
  const kept: Entity[] = [];
  for (const entity of found) {
    const last = kept.at(-1);
    if (!last || entity.start >= last.end) kept.push(entity);
  }
  // Text the patterns already replaced is never touched again, not even in part.
  const spans = [...chunk.matchAll(PLACEHOLDER_PATTERN)].map((m) => ({ from: m.index, to: m.index + m[0].length }));
  return kept.filter((e) => !spans.some(({ from, to }) => e.start < to && e.end > from));
}

/** The pattern pass, then the entity library and the entity model over its output; never fails. */
export async function deidentifyText(text: string): Promise<DeidentifyResult> {
  const { names, ...pattern } = scrubWithNames(text);
  if (pattern.text.trim() === '') return { ...pattern, nerApplied: false, nerUnavailable: false };
  let base: ScrubResult & { libraryApplied?: boolean } = pattern;
  const loading = loadLibrary();
  if (loading) {
    try {
      const options = await loading;
      const pass = applyEntityPass(pattern.text, { ...options, knownNames: names });
      base = {
        text: collapseRepeats(pass.text, ENTITY_REPEAT),
        redacted: [...pattern.redacted, ...pass.labels],
        libraryApplied: true,
      };
    } catch {
      base = { ...pattern, libraryApplied: false };
    }
  }
  const unavailable = { ...base, nerApplied: false, nerUnavailable: true };
  let model: EntityModel;
  try {
    model = await loadModel();
  } catch {
    return unavailable;
  }
  try {
    const labels: string[] = [];
    const outputs: string[] = [];
    for (const chunk of chunkText(base.text)) {
      const raw = await model(chunk);
      let out = chunk;
      for (const entity of keptEntities(Array.isArray(raw) ? raw : [], chunk).reverse()) {
        out = out.slice(0, entity.start) + entity.placeholder + out.slice(entity.end);
        labels.push(entity.placeholder.slice(1, -1));
      }
      outputs.push(out);
    }
    return {
      ...base,
      text: collapseRepeats(outputs.join(''), ENTITY_REPEAT),
      redacted: [...base.redacted, ...labels],
      nerApplied: true,
      nerUnavailable: false,
    };
  } catch {
    // A half-finished run would mix model and earlier output; the earlier result is whole.
    return unavailable;
  }
}
