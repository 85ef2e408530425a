import { phrase } from '../../core/i18n';

export interface Stage {
  stage: string;
  title: string;
  prompt: string;
}

export const STAGES: readonly Stage[] = [
  {
    stage: 'identity',
    title: phrase('First, how should I know you?'),
    prompt: phrase(
      "Hi! I'm Nuvo, your clinical copilot. A few quick questions so I can help the way you work.\n\n**First, how should I know you?**\n- What should I call you?\n- What is your license or training role?\n- Who do you mostly work with?",
    ),
  },
  {
    stage: 'clinical_style',
    title: phrase('How do you think clinically?'),
    prompt: phrase(
      '**How do you think clinically?**\n- What orientation or approach do you lean on?\n- Which kinds of cases would you like the most support with?\n- What should I always watch for?',
    ),
  },
  {
    stage: 'workflow',
    title: phrase('How should I help day to day?'),
    prompt: phrase(
      '**How should I help day to day?**\n- Note format: SOAP, DAP, BIRP, narrative, something else?\n- Where would help save you the most time?\n- Any documentation habits I should follow?',
    ),
  },
  {
    stage: 'assistant_style',
    title: phrase('Last bit: how should I show up?'),
    prompt: phrase(
      '**Last bit: how should I show up?**\n- Concise, balanced or detailed?\n- What tone suits you?\n- Any hard rules I should never break?',
    ),
  },
];

/** The stage after the ones already answered (the last one at most). */
export function nextStage(answered: readonly { stage: string }[]): Stage {
  const done = new Set(answered.map((a) => a.stage));
  return STAGES.find((s) => !done.has(s.stage)) ?? (STAGES[STAGES.length - 1] as Stage);
}

export function stageAfter(stage: string): Stage | null {
  const index = STAGES.findIndex((s) => s.stage === stage);
  return index >= 0 && index < STAGES.length - 1 ? (STAGES[index + 1] as Stage) : null;
}

/** The answers as one profile text: "Step n: title", the answer, and a rule between steps. */
export function formatProfile(answers: readonly { stage?: string; title?: string; response: string }[]): string {
  return answers.map((a, i) => `Step ${i + 1}: ${a.title || a.stage || `Question ${i + 1}`}\n${a.response}`).join('\n\n---\n\n');
}
