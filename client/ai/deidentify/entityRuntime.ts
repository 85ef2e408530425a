// The plain WebAssembly build of the ONNX runtime (see the alias in vite.config.ts), served from
// our own origin: the runtime would otherwise fetch it from a public CDN.
import wasmUrl from 'onnxruntime-web/ort-wasm-simd-threaded.wasm?url';
import { ENTITY_MODEL, type EntityModel, type EntityModelLoader, type RawEntity } from './entities';
import { alignTokens, entitiesFromTokens, type TaggedToken } from './tokenAlign.logic';

/**
 * The entity model run by the in-page machine-learning runtime, read from a folder this machine
 * serves: `<root>/<model id>/` holding config.json, tokenizer.json, tokenizer_config.json and
 * onnx/model_quantized.onnx. Nothing is ever fetched from a model hub: clinical text is scrubbed
 * here precisely so that it does not leave the machine, and the model must not either.
 */

/** Only addresses on the page's own origin; everything else is refused before it is asked. */
function ownOriginFetch(input: string | URL, init?: RequestInit): Promise<Response> {
  const here = typeof location === 'undefined' ? null : location;
  let url: URL | null;
  try {
    url = here ? new URL(String(input), here.href) : null;
  } catch {
    url = null;
  }
  // Compared by scheme and host: the desktop window's own scheme has an opaque "origin".
  if (!here || !url || url.protocol !== here.protocol || url.host !== here.host) {
    return Promise.reject(new Error('the entity model is only read from this machine'));
  }
  return fetch(url, init);
}

interface TokenClassifier {
  (text: string): Promise<unknown>;
  tokenizer: {
    tokenize(text: string, options: { add_special_tokens: boolean }): string[];
    unk_token?: string;
    all_special_tokens: string[];
    model_max_length: number;
  };
}

function taggedTokens(output: unknown): TaggedToken[] {
  if (!Array.isArray(output)) return [];
  return output.filter(
    (t): t is TaggedToken =>
      !!t &&
      typeof t === 'object' &&
      typeof (t as TaggedToken).entity === 'string' &&
      typeof (t as TaggedToken).score === 'number' &&
      typeof (t as TaggedToken).index === 'number',
  );
}

/** Where to halve a text: the white space nearest its middle, else the middle itself. */
export function halfway(text: string): number {
  const middle = Math.floor(text.length / 2);
  for (let d = 0; d < middle; d += 1) {
    if (/\s/.test(text[middle - d] ?? '')) return middle - d;
    if (/\s/.test(text[middle + d] ?? '')) return middle + d;
  }
  return middle;
}

/** A loader for `configureEntityModel` that reads the model under `modelRoot`. */
export function localEntityModel(modelRoot: string): EntityModelLoader {
  return async (): Promise<EntityModel> => {
    // Loaded on first use only: pages that never scrub never download the runtime.
    const { env, LogLevel, pipeline } = await import('@huggingface/transformers');
    env.logLevel = LogLevel.ERROR;
    env.allowRemoteModels = false;
    env.allowLocalModels = true;
    env.localModelPath = modelRoot;
    env.fetch = ownOriginFetch;
    // Only the binary is named: the loader script is bundled with the runtime, and naming it
    // would have the runtime import it from a blob: address the page's script policy refuses.
    const wasm = env.backends.onnx.wasm;
    if (wasm) wasm.wasmPaths = { wasm: new URL(wasmUrl, import.meta.url).href };

    const classify = (await pipeline(ENTITY_MODEL.task, ENTITY_MODEL.model, {
      dtype: ENTITY_MODEL.quantized ? 'q8' : 'fp32',
      local_files_only: true,
    })) as unknown as TokenClassifier;
    const { tokenizer } = classify;
    const vocab = { unknown: tokenizer.unk_token ?? '[UNK]', special: tokenizer.all_special_tokens };

    const limit = tokenizer.model_max_length;
    // The runtime silently cuts a text longer than the model's sequence limit, and the names
    // past the cut would stay in a text reported as scrubbed: such a text is read in halves.
    const find = async (text: string, offset: number): Promise<RawEntity[]> => {
      const tokens = tokenizer.tokenize(text, { add_special_tokens: true });
      if (tokens.length > limit && text.length > 1) {
        const cut = halfway(text);
        return [...(await find(text.slice(0, cut), offset)), ...(await find(text.slice(cut), offset + cut))];
      }
      const tagged = taggedTokens(await classify(text));
      if (tagged.length === 0) return [];
      return entitiesFromTokens(tagged, tokens, alignTokens(text, tokens, vocab)).map((entity) => ({
        ...entity,
        start: (entity.start ?? 0) + offset,
        end: (entity.end ?? 0) + offset,
      }));
    };
    return (chunk) => find(chunk, 0);
  };
}
