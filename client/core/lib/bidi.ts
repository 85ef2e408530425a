/**
 * Text from the service is shown inside our own sentences and layouts. A name or code carrying
 * direction controls could otherwise reorder what stands around it (an age of 40 read as "04") or
 * disguise itself ("Ann" + U+202E + "gnp.exe" reads "Annexe.png"). Shown text keeps its letters
 * and marks but loses the explicit embeddings, overrides and isolates, and is wrapped in an
 * isolate of its own so its direction is worked out from its content and ends with it.
 */

/** LRE, RLE, PDF, LRO, RLO and LRI, RLI, FSI, PDI. Plain marks (LRM, RLM, ALM) stay: they reorder nothing. */
const DIRECTION_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g;

export const FIRST_STRONG_ISOLATE = '\u2068';
export const POP_DIRECTIONAL_ISOLATE = '\u2069';

/** The text without direction controls: what it says, in the order it was typed. */
export function plainDirection(text: string): string {
  return text.replace(DIRECTION_CONTROLS, '');
}

/**
 * Service text for a string context (an attribute, a title, a value put into a translated
 * sentence, a line joined from parts): cleaned and isolated, so it cannot reorder its neighbours.
 * Empty stays empty, so callers can still test it for presence.
 */
export function isolate(text: string | number | null | undefined): string {
  if (text === null || text === undefined) return '';
  const plain = plainDirection(String(text));
  return plain === '' ? '' : FIRST_STRONG_ISOLATE + plain + POP_DIRECTIONAL_ISOLATE;
}
