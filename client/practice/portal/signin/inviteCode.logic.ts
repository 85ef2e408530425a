/** As the client types: upper case, letters and digits only, every leading "NUVO" dropped, eight characters. */
export function codeCharacters(typed: string): string {
  let code = typed.toUpperCase().replace(/[^A-Z0-9]/g, '');
  while (code.startsWith('NUVO')) code = code.slice(4);
  return code.slice(0, 8);
}

/** "ab12cd34" → "NUVO-AB12-CD34"; "ab1" → "NUVO-AB1". Empty stays empty so the placeholder shows. */
export function formatCode(typed: string): string {
  const code = codeCharacters(typed);
  if (!code) return '';
  return code.length > 4 ? `NUVO-${code.slice(0, 4)}-${code.slice(4)}` : `NUVO-${code}`;
}

export const isValidCode = (code: string) => /^NUVO-[A-Z0-9]{4}-[A-Z0-9]{4}$/.test(code);

/** A prospect's sign-up link carries a long hexadecimal invite instead of a code. */
export const isProspectInvite = (value: string | null): value is string => !!value && /^[0-9a-fA-F]{32,256}$/.test(value);
