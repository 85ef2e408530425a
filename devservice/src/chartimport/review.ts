import { STAND_IN_NOTE } from '../ai/provider.js';
import { type DraftFields, type DraftSections, FIELD_KEYS, type FoundScore } from './shapes.js';
import { findScores } from './scores.js';
import { readFields, sectionsOf } from './facts.js';

export interface ReviewInput {
  question: string;
  chartName: string;
  fields: DraftFields;
  draftSections: DraftSections;
  assessments: FoundScore[];
  facts: string;
  documents: { name: string; doc_type: string }[];
  messages: { role: string; content: string }[];
}

export interface ReviewUpdates {
  chart_name?: string;
  draftSections?: DraftSections;
  fields?: DraftFields;
  assessments?: FoundScore[];
}

export interface ReviewAnswer {
  answer: string;
  updates: ReviewUpdates;
}

const STOP = new Set(
  'what which when where does did about have with that this from their there they them your were been into what client tell says said does show list there'.split(
    ' ',
  ),
);

/**
 * The stand-in's review chat: corrections written as the clinician would ("Medications: none",
 * "call the chart J.R.", "remove the GAD-7", "PHQ-9 was 11 on 2025-02-03") change the draft;
 * anything else is answered by quoting the record's own lines that share its words.
 */
export function reviewReply(input: ReviewInput): ReviewAnswer {
  const question = input.question.trim();
  const updates: ReviewUpdates = {};
  const changed: string[] = [];

  const rename =
    /\b(?:chart name|call (?:the chart|the client|them|him|her)|name (?:the chart|it))\s*(?:is|to|as|:)?\s*["']?([^"'\n]{1,80}?)["']?\s*$/i.exec(
      question,
    );
  if (rename?.[1]) {
    // "K.L." keeps its dots; a sentence's full stop after a word does not belong to the name.
    updates.chart_name = rename[1].trim().replace(/(?<=\p{Ll}{2})\.$/u, '');
    changed.push('chart name');
  }

  const corrected = readFields(
    question
      .split('\n')
      .filter((line) => /^[A-Za-z][A-Za-z /&-]{1,40}:/.test(line.trim()))
      .join('\n'),
  );
  const keys = FIELD_KEYS.filter((key) => corrected[key]);
  if (keys.length) {
    // A correction replaces what was drawn from the record; it is the clinician's word.
    const fields = { ...input.fields };
    for (const key of keys) fields[key] = corrected[key];
    updates.fields = fields;
    updates.draftSections = { ...input.draftSections, ...sectionsOf(fields) };
    changed.push(...keys);
  }

  let assessments = input.assessments;
  const removal = /\b(?:remove|drop|exclude|delete|take out)\b(.*)$/i.exec(question);
  if (removal?.[1]) {
    const named = removal[1].toLowerCase().replace(/[\s-]/g, '');
    const kept = assessments.filter((score) => !named.includes(score.instrument.toLowerCase().replace(/[\s-]/g, '')));
    if (kept.length !== assessments.length) {
      assessments = kept;
      changed.push('assessments');
    }
  } else {
    const scores = findScores(question);
    if (scores.length) {
      assessments = [
        ...assessments.filter(
          (score) =>
            !scores.some(
              (found) => found.template_type === score.template_type && found.administered_at === score.administered_at,
            ),
        ),
        ...scores,
      ];
      changed.push('assessments');
    }
  }
  if (assessments !== input.assessments) updates.assessments = assessments;

  if (changed.length)
    return { answer: `Updated the draft: ${[...new Set(changed)].join(', ')}. ${STAND_IN_NOTE}`, updates };
  return { answer: `${quoteRecord(question, input.facts)} ${STAND_IN_NOTE}`, updates };
}

/** The record's lines that share the most words with the question, or a plain "not found". */
function quoteRecord(question: string, facts: string): string {
  const words = new Set(
    question
      .toLowerCase()
      .split(/[^\p{L}\p{N}-]+/u)
      .filter((word) => word.length > 3 && !STOP.has(word)),
  );
  if (words.size === 0)
    return 'Ask about something in the documents, or write a correction such as "Medications: none".';
  const ranked = facts
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith('====='))
    .map((line) => ({ line, hits: [...words].filter((word) => line.toLowerCase().includes(word)).length }))
    .filter((entry) => entry.hits > 0)
    .sort((a, b) => b.hits - a.hits)
    .slice(0, 3);
  if (ranked.length === 0) return 'The documents do not say anything about that.';
  return `From the documents: ${ranked.map((entry) => entry.line).join(' / ')}`;
}
