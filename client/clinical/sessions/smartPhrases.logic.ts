/** A clinician's saved phrase, typed as "." and its trigger. */
export interface SmartPhrase {
  trigger: string;
  title: string;
  body: string;
}

/** Where a typed trigger sits: from its "." up to the caret, and what follows the ".". */
export interface PhraseTrigger {
  start: number;
  end: number;
  query: string;
}

export const MAX_PICKS = 40;

// A "." with only letters, digits or underscores after it, right before the caret, that starts
// the text or follows a blank: "well." and "3.5" never open the picker.
const TRIGGER = /(^|\s)\.([\p{L}\p{N}_]*)$/u;

export function phraseTrigger(text: string, caret: number, selectionEnd: number = caret): PhraseTrigger | null {
  if (caret !== selectionEnd) return null;
  const match = TRIGGER.exec(text.slice(0, caret));
  if (!match) return null;
  const query = match[2] ?? '';
  return { start: caret - query.length - 1, end: caret, query };
}

/** Phrases whose trigger or title holds the typed part, ignoring case, at most forty. */
export function matchPhrases(phrases: readonly SmartPhrase[], query: string): SmartPhrase[] {
  const wanted = query.toLowerCase();
  return phrases
    .filter((phrase) => phrase.trigger.toLowerCase().includes(wanted) || phrase.title.toLowerCase().includes(wanted))
    .slice(0, MAX_PICKS);
}

/** The text with the trigger replaced by the phrase body, and the caret just after the body. */
export function applyPhrase(text: string, trigger: PhraseTrigger, body: string): { text: string; caret: number } {
  return { text: text.slice(0, trigger.start) + body + text.slice(trigger.end), caret: trigger.start + body.length };
}

/** Keeps only well-formed phrases from the service's answer. */
export function readPhrases(answer: unknown): SmartPhrase[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (item): item is SmartPhrase =>
      Boolean(item) &&
      typeof item === 'object' &&
      typeof (item as SmartPhrase).trigger === 'string' &&
      typeof (item as SmartPhrase).title === 'string' &&
      typeof (item as SmartPhrase).body === 'string',
  );
}

/** One line of a picker under a section: what it shows and what a pick inserts. */
export interface PickerItem {
  key: string;
  title: string;
  detail: string;
  body: string;
}

export const phrasePick = (phrase: SmartPhrase): PickerItem => ({
  key: `phrase:${phrase.trigger}:${phrase.title}`,
  title: `.${phrase.trigger} · ${phrase.title}`,
  detail: phrase.body,
  body: phrase.body,
});
