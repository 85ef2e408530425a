#!/usr/bin/env node
// Lists the English phrases the client shows through its phrase table and, per language, those
// the merged tables lack. A phrase is the literal first argument (either branch of a `? :`) of
// translate(), of the phrase() marker for sentences kept in tables, and of unbuilt() page
// titles. Reads the sources with the TypeScript parser, so escapes, quotes and template literals
// come out exactly as the running code sees them.
//
//   node scripts/i18n-missing.mjs            report
//   node scripts/i18n-missing.mjs --check    also exit 1 when anything is missing
//   node scripts/i18n-missing.mjs --json     the report as JSON
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { mergePhraseTables, PHRASE_LANGUAGES as LANGUAGES, SOURCE_DIRS } from './phrase-tables.mjs';

const clientDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const MARKERS = new Set(['translate', 'phrase', 'unbuilt']);

function* sourceFiles(dir) {
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) {
      if (name !== 'node_modules') yield* sourceFiles(full);
    } else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith('.d.ts')) {
      yield full;
    }
  }
}

/** The literal texts an argument can be: itself, or each branch of a conditional. */
function literals(node) {
  if (ts.isParenthesizedExpression(node)) return literals(node.expression);
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return [node];
  if (ts.isConditionalExpression(node)) return [...literals(node.whenTrue), ...literals(node.whenFalse)];
  return [];
}

/** Every literal first argument of a marker call, with where it was found. */
export function extractPhrases(fileName, text) {
  const source = ts.createSourceFile(
    fileName,
    text,
    ts.ScriptTarget.Latest,
    true,
    fileName.endsWith('x') ? ts.ScriptKind.TSX : ts.ScriptKind.TS,
  );
  const found = [];
  const visit = (node) => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && MARKERS.has(node.expression.text)) {
      const [first] = node.arguments;
      for (const literal of first ? literals(first) : []) {
        const { line } = source.getLineAndCharacterOfPosition(literal.getStart());
        found.push({ phrase: literal.text, where: `${path.relative(clientDir, fileName)}:${line + 1}` });
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

function main() {
  const args = new Set(process.argv.slice(2));
  const phrases = new Map();
  for (const dir of SOURCE_DIRS) {
    const root = path.join(clientDir, dir);
    try {
      statSync(root);
    } catch {
      continue;
    }
    for (const file of sourceFiles(root)) {
      for (const { phrase, where } of extractPhrases(file, readFileSync(file, 'utf8'))) {
        if (!phrases.has(phrase)) phrases.set(phrase, where);
      }
    }
  }
  const report = { phrases: phrases.size, missing: {} };
  for (const language of LANGUAGES) {
    const { table } = mergePhraseTables(clientDir, language);
    report.missing[language] = [...phrases.keys()].filter((phrase) => typeof table[phrase] !== 'string' || table[phrase] === '').sort();
  }
  if (args.has('--json')) {
    process.stdout.write(`${JSON.stringify(report, null, 2)}\n`);
  } else {
    console.log(`${report.phrases} phrases shown through the phrase tables`);
    for (const language of LANGUAGES) {
      const missing = report.missing[language];
      console.log(`\n${language}: ${missing.length} without a translation`);
      for (const phrase of missing) console.log(`  ${JSON.stringify(phrase)}  (${phrases.get(phrase)})`);
    }
  }
  const anyMissing = LANGUAGES.some((language) => report.missing[language].length > 0);
  if (args.has('--check') && anyMissing) process.exitCode = 1;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
