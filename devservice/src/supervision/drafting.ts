import { type AiProvider, type ChatMessage, STAND_IN_NOTE } from '../ai/provider.js';
import type { Fields } from '../http.js';

/**
 * The notebook's two AI helpers: answering a question about the notes, and drafting notes from a
 * recorded supervision meeting. Without a model the composer answers from the supervisee's own
 * words and says so; it never adds what nobody wrote or said.
 */

const sentencesOf = (text: string) =>
  text
    .split(/(?<=[.!?])\s+|\n+/)
    .map((sentence) => sentence.replace(/\s+/g, ' ').trim())
    .filter(Boolean);

export interface NotebookContext {
  label: string;
  /** The linked client's chart basics (concerns, diagnoses, goals); empty for a general topic. */
  chart: string[];
  openItems: string[];
  openActions: string[];
  discussions: string[];
}

function contextText(context: NotebookContext): string {
  const list = (title: string, lines: string[]) =>
    lines.length ? `${title}:\n${lines.map((l) => `- ${l}`).join('\n')}` : `${title}: none`;
  return [
    `Notebook for: ${context.label}`,
    list('Chart', context.chart),
    list('Open questions', context.openItems),
    list('Open to-dos', context.openActions),
    list('Earlier discussions', context.discussions.slice(0, 8)),
  ].join('\n\n');
}

export function chatMessages(context: NotebookContext, history: ChatMessage[], question: string): ChatMessage[] {
  return [
    {
      role: 'system',
      content:
        'You help a pre-licensed clinician prepare for and follow up on clinical supervision. Answer from the notebook below; say when it does not cover something. Do not diagnose.\n\n' +
        contextText(context),
    },
    ...history.slice(-10),
    { role: 'user', content: question },
  ];
}

/** The stand-in's answer: the notebook's own open work, restated, under its label. */
export function composeChat(context: NotebookContext): string {
  const lines = [STAND_IN_NOTE, '', `From your notebook for ${context.label}:`];
  if (context.openItems.length) lines.push(`Open questions: ${context.openItems.join('; ')}.`);
  if (context.openActions.length) lines.push(`Open to-dos: ${context.openActions.join('; ')}.`);
  if (context.discussions[0]) lines.push(`Latest discussion: ${context.discussions[0]}`);
  if (lines.length === 3) lines.push('Nothing is open here yet.');
  return lines.join('\n');
}

export interface MeetingDraft {
  summary: string;
  discussion_notes: string;
  action_items: string[];
}

const ACTION = /\b(will|plan|next|try|follow[- ]up|homework|practice|review|bring|schedule|read|continue)\b/i;

/** Drafted from the transcript's own sentences: those that name something to do become to-dos. */
export function composeMeetingDraft(transcript: string): MeetingDraft {
  const sentences = sentencesOf(transcript);
  return {
    summary: `${STAND_IN_NOTE} ${sentences.slice(0, 2).join(' ')}`.trim(),
    discussion_notes: sentences.join('\n'),
    action_items: sentences.filter((sentence) => ACTION.test(sentence)).slice(0, 8),
  };
}

const DRAFT_SYSTEM =
  'Draft supervision meeting notes for a pre-licensed clinician from the transcript. Answer as JSON: {"summary": string, "discussion_notes": string, "action_items": string[]}. Use only what was said.';

export async function draftMeeting(ai: AiProvider, transcript: string): Promise<MeetingDraft> {
  if (ai.kind === 'composer') return composeMeetingDraft(transcript);
  const answer = await ai.complete(
    [
      { role: 'system', content: DRAFT_SYSTEM },
      { role: 'user', content: transcript },
    ],
    { json: true, temperature: 0.2, maxTokens: 900 },
  );
  let parsed: Fields;
  try {
    parsed = JSON.parse(answer) as Fields;
  } catch {
    // A model that answers off form gets the plain draft rather than a failure.
    return composeMeetingDraft(transcript);
  }
  const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
  return {
    summary: text(parsed.summary),
    discussion_notes: text(parsed.discussion_notes),
    action_items: Array.isArray(parsed.action_items) ? parsed.action_items.map(text).filter(Boolean).slice(0, 12) : [],
  };
}
