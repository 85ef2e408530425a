/**
 * Initials such as "M.G." for the client a pasted intake is about, offered as the new chart's name.
 * Reads the unscrubbed text; the answer stays on the machine unless the clinician accepts it.
 */

const CLIENT_NAME_LINE = /\b(?:client|patient)\s*name\b/i;
const NAME_LABEL = /name\s*[:#-]/gi;
const NOT_A_NAME = new Set(['date', 'birth', 'month', 'day', 'year', 'name', 'client', 'patient', 'dob', 'gender', 'select', 'one']);

const initialsOf = (first = '', last = '') =>
  !first || !last || NOT_A_NAME.has(first.toLowerCase()) || NOT_A_NAME.has(last.toLowerCase())
    ? ''
    : `${first.charAt(0).toUpperCase()}.${last.charAt(0).toUpperCase()}.`;

function readName(piece: string): string {
  const text = piece.trim();
  if (text === '' || /[:#]/.test(text)) return '';
  const lastFirst = /\b([A-Z][a-z]+)\s*,\s*([A-Z][a-z]+)\b/.exec(text);
  if (lastFirst) return initialsOf(lastFirst[2], lastFirst[1]);
  const words = /\b([A-Z][a-z]+)\s+([A-Z][a-z]+)\b/.exec(text.replace(/\d[\d/.-]*/g, ''));
  return words ? initialsOf(words[1], words[2]) : '';
}

export function suggestInitials(text: string): string {
  if (typeof text !== 'string') return '';
  const lines = text.split(/\r?\n/);
  for (const [i, line] of lines.entries()) {
    const where = CLIENT_NAME_LINE.exec(line);
    if (!where) continue;
    const labels = [...line.matchAll(NAME_LABEL)];
    if (labels.length > 1) continue;
    const label = labels[0];
    const after = label ? label.index + label[0].length : where.index + where[0].length;
    for (const piece of [line.slice(after), lines[i + 1] ?? '', lines[i + 2] ?? '']) {
      const found = readName(piece);
      if (found) return found;
    }
    // Only the first candidate line counts: a later form field is more likely someone else.
    return '';
  }
  return '';
}
