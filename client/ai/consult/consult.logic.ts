import { phrase, translate } from '../../core/i18n';
import { timeValue } from '../../core/lib/dates';

export interface Conversation {
  id: number;
  title?: string | null;
  first_name?: string | null;
  last_name?: string | null;
  client_id?: string | null;
  context_type?: string | null;
  context_id?: number | null;
  updated_at?: string | null;
  last_message?: string | null;
  message_count?: number | null;
  legacy?: boolean | null;
}

export interface Message {
  id?: number | string;
  role: 'user' | 'assistant';
  content: string;
  created_at?: string | null;
}

export const STYLES = ['balanced', 'concise', 'detailed'] as const;
export type ResponseStyle = (typeof STYLES)[number];
export const STYLE_KEY = 'nuvo_response_style';
export const STYLE_TEXT: Record<ResponseStyle, { label: string; hint: string }> = {
  balanced: { label: phrase('Balanced'), hint: phrase('Thorough but concise') },
  concise: { label: phrase('Concise'), hint: phrase('Short, bullet-first answers') },
  detailed: { label: phrase('Detailed'), hint: phrase('Deep explanations & research') },
};
export const isStyle = (value: unknown): value is ResponseStyle => STYLES.includes(value as ResponseStyle);

export function displayTitle(c: Conversation): string {
  const name = [c.first_name, c.last_name].filter(Boolean).join(' ').trim();
  return name || c.title?.trim() || translate('Consult session');
}

/** Hour and minute today, else month and day. */
export function conversationTime(value: string | null | undefined, now: Date = new Date()): string {
  const at = timeValue(value);
  if (at === null) return '';
  const date = new Date(at);
  const today = date.toDateString() === now.toDateString();
  return date.toLocaleString(undefined, today ? { hour: 'numeric', minute: '2-digit' } : { month: 'short', day: 'numeric' });
}

export const clip = (text: string, max: number) => (text.length > max ? `${text.slice(0, max - 3)}...` : text);

// ---------------------------------------------------------------------------------------------
// Starter prompts.

/** A chart text made short enough for a prompt: no codes, no "client presents with", cut at a word. */
export function shortenForPrompt(text: string, max = 55): string {
  let s = text
    .replace(/[\r\n]+/g, ' ')
    .replace(/\b[A-Za-z]\d{2}(?:\.[A-Za-z0-9]+)?\b/g, '')
    .replace(/^\s*(?:(?:the\s+)?client\s+)?(?:presents?\s+with|is\s+presenting\s+with|reported)\s+/i, '')
    .replace(/\s+/g, ' ')
    .trim();
  if (s.length > max) {
    s = s.slice(0, max);
    const space = s.lastIndexOf(' ');
    if (space > 25) s = s.slice(0, space);
  }
  return s.replace(/[,;:]\s*$/, '').trim();
}

export interface ChartForPrompts {
  presenting_concerns?: unknown;
  diagnoses?: unknown;
  treatment_goals?: unknown;
  has_risk_screening?: boolean;
}

const textOf = (value: unknown) =>
  typeof value === 'string' ? value.trim() : Array.isArray(value) ? value.filter((v) => typeof v === 'string').join(', ') : '';

export function clientStarters(chart: ChartForPrompts): string[] {
  const concerns = textOf(chart.presenting_concerns);
  const diagnoses = textOf(chart.diagnoses);
  const goal = textOf(chart.treatment_goals).split(/\r?\n/)[0] ?? '';
  return [
    concerns
      ? `Help me build a case conceptualization for a client presenting with ${shortenForPrompt(concerns).toLowerCase()}`
      : 'Walk me through a case conceptualization framework for this client',
    diagnoses
      ? `What evidence-based interventions are most effective for ${shortenForPrompt(diagnoses, 50)}?`
      : "What assessment tools would help clarify this client's diagnosis?",
    goal
      ? `My client wants to ${shortenForPrompt(goal.replace(/^\s*\d+[.)]?\s*/, '')).toLowerCase()}, what interventions best support this?`
      : "What treatment modalities are most indicated for this client's profile?",
    chart.has_risk_screening
      ? 'My client endorsed safety concerns at intake, walk me through an ongoing monitoring framework'
      : 'What countertransference dynamics should I watch for with this client?',
  ];
}

export const GENERAL_STARTERS: readonly string[] = [
  'What distinguishes ADHD from Bipolar II in adults presenting with attention difficulties?',
  'How do I differentiate PTSD from adjustment disorder after a recent trauma?',
  'What separates generalized anxiety from OCD when worry is the main complaint?',
  'How should I document a risk assessment when a client denies current ideation?',
  'When does duty to warn apply, and how do I document my decision?',
  "How do I document a client's refusal of a higher level of care?",
  'What does the evidence say about CBT versus ACT for chronic worry?',
  'Which evidence-based treatments fit complex trauma with dissociation?',
  'What is the evidence base for behavioral activation in moderate depression?',
  'How can I culturally adapt CBT for a client from a collectivist background?',
  'What should I consider when a client prefers a faith-based framing of therapy?',
  'How do I work with language barriers when using an interpreter in session?',
  'How do I recognize and manage countertransference with a hostile client?',
  'What might my strong protective feelings toward a client be telling me?',
  'How do I plan a good termination with a long-term client?',
  'What should I do when a client wants to end therapy abruptly?',
  'Which ICD-10-CM code fits persistent depressive disorder with anxious distress?',
  'How do I code an adjustment disorder with mixed anxiety and depressed mood?',
  'When should I recommend an intensive outpatient program over weekly therapy?',
  'What signs suggest a client needs a higher level of care?',
  'How do I bring a disagreement with my supervisor into supervision?',
  'What should I bring to supervision about a case that feels stuck?',
  'How do I handle a dual-relationship risk in a small community?',
];

/** Four different general prompts, chosen at random. */
export function generalStarters(random: () => number = Math.random): string[] {
  const pool = GENERAL_STARTERS.slice();
  const picked: string[] = [];
  while (picked.length < 4 && pool.length > 0) picked.push(pool.splice(Math.floor(random() * pool.length), 1)[0]!);
  return picked;
}

export const FOLLOW_UPS: readonly { label: string; prompt: string }[] = [
  { label: phrase('Go deeper'), prompt: 'Go deeper on that and explain the clinical reasoning behind it.' },
  { label: phrase('Make it practical'), prompt: 'Turn that into a practical next-session plan with specific interventions.' },
  { label: phrase('Draft chart language'), prompt: 'Draft concise chart language I could adapt for documentation.' },
  { label: phrase('Ask me what matters'), prompt: 'Ask me the most important follow-up questions before we go further.' },
];

// ---------------------------------------------------------------------------------------------
// Saving output to the chart.

function cleanLine(line: string): string {
  return line
    .replace(/<[^>]*>/g, '')
    .replace(/^\s*#+\s*/, '')
    .replace(/^\s*(?:[-*•]|\d+[.)])\s+/, '')
    .replace(/\*\*|__/g, '')
    .trim()
    .replace(/^["“'‘](.*)["”'’]$/, '$1')
    .trim();
}

const cut = (text: string, max: number) => (text.length > max ? `${text.slice(0, max - 3)}...` : text);
const foldKey = (text: string) =>
  text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();

/** The practical next-session items of an answer, at most eight; empty when there is none. */
export function nextSessionItems(content: string): string[] {
  const lines = content.split(/\r?\n/).map(cleanLine).filter(Boolean);
  const picked = lines.filter((line) => {
    const lower = line.toLowerCase();
    if (line.length < 12 || lower.includes('diagnosis:')) return false;
    if (lower === 'next session clinical focus and questions' || lower.endsWith(' questions')) return false;
    return (
      lower.includes('?') ||
      lower.includes('next session') ||
      ['explore ', 'review ', 'assess ', 'ask ', 'follow up'].some((start) => lower.startsWith(start))
    );
  });
  const seen = new Set<string>();
  const items: string[] = [];
  for (const line of picked) {
    const key = foldKey(line);
    if (seen.has(key)) continue;
    seen.add(key);
    items.push(cut(line, 180));
    if (items.length === 8) break;
  }
  if (items.length > 0) return items;
  const first = lines.find((line) => line.length > 30);
  return first ? [cut(first, 180)] : [];
}

export const nextSessionLabel = (item: string) => cut(`Next session: ${item}`, 200);

export const isPlanText = (content: string) => /treatment plan|treatment goal|goal\s+\d|objective|interventions/i.test(content);

// ---------------------------------------------------------------------------------------------
// Images.

export const MAX_IMAGES = 3;
export const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
export const IMAGE_ONLY_PROMPT = 'Please describe what is visible in this image and help me think through any clinically relevant details.';

/** The images that may go along: image files only, three at most, none over 5 MB. */
export function acceptImages(current: number, files: readonly File[]): { accepted: File[]; error: string | null } {
  const accepted: File[] = [];
  let error: string | null = null;
  for (const file of files) {
    if (!file.type.startsWith('image/')) continue;
    if (file.size > MAX_IMAGE_BYTES) {
      error = translate('Image is too large. Please use an image under 5 MB.');
      continue;
    }
    if (current + accepted.length >= MAX_IMAGES) break;
    accepted.push(file);
  }
  return { accepted, error };
}
