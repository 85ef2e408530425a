// The phrase tables: each feature keeps `phrases/<code>.json` (English sentence → translation) in
// its own folder; the build merges every folder's table for a language into one.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

export const SOURCE_DIRS = ['app', 'core', 'ai', 'clinical', 'practice', 'training'];
export const PHRASE_LANGUAGES = ['es', 'fr', 'zh'];

function* phraseFiles(dir, language) {
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (!statSync(full).isDirectory() || name === 'node_modules') continue;
    const table = path.join(full, `${language}.json`);
    if (name === 'phrases') {
      try {
        if (statSync(table).isFile()) yield table;
      } catch {
        // No table for this language here.
      }
    } else {
      yield* phraseFiles(full, language);
    }
  }
}

/**
 * Every table of `language` under the client's source folders, merged. The same sentence
 * translated two different ways is a mistake, not a choice, so it fails with both places named.
 */
export function mergePhraseTables(clientDir, language) {
  const merged = {};
  const from = {};
  const files = [];
  for (const dir of SOURCE_DIRS) {
    const root = path.join(clientDir, dir);
    try {
      statSync(root);
    } catch {
      continue;
    }
    for (const file of phraseFiles(root, language)) {
      files.push(file);
      const table = JSON.parse(readFileSync(file, 'utf8'));
      for (const [english, translated] of Object.entries(table)) {
        if (Object.hasOwn(merged, english) && merged[english] !== translated) {
          throw new Error(`${language}: "${english}" is translated differently in ${from[english]} and ${path.relative(clientDir, file)}`);
        }
        merged[english] = translated;
        from[english] = path.relative(clientDir, file);
      }
    }
  }
  return { table: merged, files };
}
