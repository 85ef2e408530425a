/** What screens call a client: the display name, else the chart code, else a neutral word. */
export function displayName(record: { display_name?: unknown; client_id?: unknown } | null | undefined, fallback = ''): string {
  const name = typeof record?.display_name === 'string' ? record.display_name.trim() : '';
  if (name) return name;
  const code = typeof record?.client_id === 'string' ? record.client_id.trim() : '';
  return code || fallback;
}

/** Up to two capital letters from the first two words of a name. */
export function initials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? '')
    .join('')
    .toUpperCase();
}
