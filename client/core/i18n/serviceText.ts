import { currentLanguage, translate } from './index';

/**
 * Sentences the service writes in English (alert titles, the reasons a client is on a board),
 * shown in the reader's language. A feature registers the sentences it knows the service writes,
 * with `{name}` where the service puts a value; anything not registered shows as written, so a
 * new sentence of the service is never lost, only left in English.
 */

interface Template {
  template: string;
  pattern: RegExp;
  names: string[];
  fixed: number;
}

const templates: Template[] = [];

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Registers sentences, each passed through `phrase` so the phrase report lists it. */
export function serviceSentences(...sentences: string[]): void {
  for (const template of sentences) {
    if (!template.includes('{') || templates.some((known) => known.template === template)) continue;
    const names: string[] = [];
    const parts = template.split(/(\{\w+\})/);
    const source = parts
      .map((part) => {
        const name = /^\{(\w+)\}$/.exec(part)?.[1];
        if (!name) return escape(part);
        names.push(name);
        // A value never runs across the end of a sentence: two sentences are looked up apart.
        return '((?:(?![.!?]\\s).)+?)';
      })
      .join('');
    templates.push({ template, pattern: new RegExp(`^${source}$`), names, fixed: template.replace(/\{\w+\}/g, '').length });
  }
  // The sentence with the most words of its own is the most particular match.
  templates.sort((a, b) => b.fixed - a.fixed);
}

/** A sentence of the service in the reader's language when it is a known one; else as written. */
export function translateServiceText(text: string | null | undefined): string {
  if (typeof text !== 'string' || text === '') return '';
  if (currentLanguage() === 'en') return text;
  const whole = translate(text);
  if (whole !== text) return whole;
  for (const known of templates) {
    const match = known.pattern.exec(text);
    if (!match) continue;
    // A value may be a word we know ("moderate") or a list of them; a name or a number stays as it is.
    const value = (text: string | undefined) => (text ?? '').split(', ').map(translateServiceText).join(', ');
    const values = Object.fromEntries(known.names.map((name, index) => [name, value(match[index + 1])]));
    return translate(known.template, values);
  }
  // Several sentences in one text ("Sent … Skipped …"): each is looked up on its own.
  const sentences = text.split(/(?<=[.!?])\s+(?=\S)/);
  if (sentences.length > 1) return sentences.map(translateServiceText).join(' ');
  return text;
}
