import { deidentifyText, scrubIdentifiers } from '../deidentify';

/** A text as it may leave the machine: the full result when an entity pass ran, else the patterns. */
export async function scrubbedForSending(text: string): Promise<string> {
  try {
    const result = await deidentifyText(text);
    return result.nerApplied || result.libraryApplied ? result.text : scrubIdentifiers(text).text;
  } catch {
    return scrubIdentifiers(text).text;
  }
}
