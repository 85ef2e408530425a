export const SOURCE_DIRS: string[];
export const PHRASE_LANGUAGES: string[];
export function mergePhraseTables(clientDir: string, language: string): { table: Record<string, string>; files: string[] };
