/**
 * English count words: "1 alert", "3 alerts". Languages with other plural rules get their
 * words from the translation tables; this only picks between the two English forms.
 */
export function pluralWord(count: number, one: string, many: string = `${one}s`): string {
  return count === 1 ? one : many;
}

export function countLabel(count: number, one: string, many?: string): string {
  return `${count} ${pluralWord(count, one, many)}`;
}
