/** The risk area's rules: pure functions over stored answers, tested by tables. */

export type Level = 'high' | 'moderate' | 'low';
export const LEVELS: readonly Level[] = ['high', 'moderate', 'low'];
export const isLevel = (value: unknown): value is Level => value === 'high' || value === 'moderate' || value === 'low';
export const LEVEL_RANK: Record<Level, number> = { low: 1, moderate: 2, high: 3 };

/**
 * The level a C-SSRS or ASQ screen points to, by the gravest item endorsed (1-based item
 * numbers). C-SSRS: intent (4), plan (5) or any preparatory act (6) is high, a method (3) is
 * moderate, a wish or thoughts (1, 2) low. ASQ: thoughts right now (5) or an attempt ever (4,
 * its date unknown, so it may be recent) is high, thoughts in the past week (3) moderate, a wish
 * to be dead or a burden belief (1, 2) low. A screen with nothing endorsed is low: no reported
 * ideation or behaviour. Unanswered items count as not endorsed; null when nothing was answered.
 */
export function suggestedLevel(instrument: 'cssrs' | 'asq', answers: readonly (number | null)[]): Level | null {
  if (answers.every((value) => value === null)) return null;
  const yes = (item: number) => (answers[item - 1] ?? 0) > 0;
  const grades: [number[], Level][] =
    instrument === 'cssrs'
      ? [
          [[4, 5, 6], 'high'],
          [[3], 'moderate'],
          [[1, 2], 'low'],
        ]
      : [
          [[4, 5], 'high'],
          [[3], 'moderate'],
          [[1, 2], 'low'],
        ];
  const grade = grades.find(([items]) => items.some(yes));
  return grade ? grade[1] : 'low';
}

const yesOf = (value: unknown) => value === 'yes';

/** SAFE-T: intent or recent behaviour is high, a method or past behaviour moderate, a wish or thoughts low. */
export function safeTLevel(content: Record<string, unknown>): Level | null {
  const ideation = (content.ideation ?? {}) as Record<string, unknown>;
  if (yesOf(ideation.intent_without_plan) || yesOf(ideation.intent_with_plan) || yesOf(content.behavior_past_3mo)) {
    return 'high';
  }
  if (yesOf(ideation.thoughts_with_method) || yesOf(content.behavior_lifetime)) return 'moderate';
  if (yesOf(ideation.wish_to_be_dead) || yesOf(ideation.current_thoughts)) return 'low';
  return null;
}

export const INTENSITY_ITEMS = ['frequency', 'duration', 'controllability', 'deterrents', 'reasons'] as const;

export function intensityTotal(content: Record<string, unknown>): number {
  const intensity = (content.intensity ?? {}) as Record<string, unknown>;
  return INTENSITY_ITEMS.reduce((sum, key) => {
    const value = intensity[key];
    return sum + (typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 5 ? value : 0);
  }, 0);
}

const SEVERE_FORMS = ['cut', 'carve', 'burn', 'broke_bone', 'acid', 'ingest'];
const LIGHT_FORMS = ['bang_objects', 'bang_self', 'embed', 'try_break_bone', 'bite', 'rip_skin'];

/** Self-injury severity from forms and lifetime occasions; null without any form. */
export function nssiSeverity(content: Record<string, unknown>): { severity: Level | null; formsCount: number } {
  const forms = Object.entries((content.forms ?? {}) as Record<string, unknown>)
    .filter(([, on]) => on === true)
    .map(([key]) => key);
  const other = typeof content.forms_other === 'string' && content.forms_other.trim() !== '';
  const formsCount = forms.length + (other ? 1 : 0);
  if (formsCount === 0) return { severity: null, formsCount };
  const occasions = String(content.total_occasions ?? '');
  if (
    forms.some((form) => SEVERE_FORMS.includes(form)) ||
    formsCount > 2 ||
    ['11_20', '21_50', 'gt_50'].includes(occasions)
  ) {
    return { severity: 'high', formsCount };
  }
  if (forms.some((form) => LIGHT_FORMS.includes(form)) || formsCount === 2 || ['4_5', '6_10'].includes(occasions)) {
    return { severity: 'moderate', formsCount };
  }
  return { severity: 'low', formsCount };
}

/** Either suicide function agreed with (3 or more), or suicide named as the main reason. */
export function suicidalFunction(content: Record<string, unknown>): boolean {
  const functions = (content.functions ?? {}) as Record<string, unknown>;
  const agreed = (key: string) => typeof functions[key] === 'number' && (functions[key] as number) >= 3;
  return agreed('practice_suicide') || agreed('attempt_suicide') || content.suicide_primary === 'yes';
}

/** The danger screen's verdict: Yes to any of the first three, or to at least four of the other eight. */
export function dangerVerdict(answers: readonly (0 | 1 | null)[]): { highDanger: boolean; reason: string } {
  const first = answers.slice(0, 3).filter((value) => value === 1).length;
  const others = answers.slice(3).filter((value) => value === 1).length;
  if (first > 0) {
    return {
      highDanger: true,
      reason: `You answered Yes to ${first === 1 ? 'one' : first === 2 ? 'two' : 'all three'} of the first three questions, which on their own show high danger.`,
    };
  }
  if (others >= 4) {
    return {
      highDanger: true,
      reason: `You answered Yes to ${others} of the other eight questions; four or more show high danger.`,
    };
  }
  const unsure = answers.filter((value) => value === null).length;
  const base = `You answered Yes to none of the first three questions and to ${others} of the other eight.`;
  return {
    highDanger: false,
    reason:
      unsure > 0
        ? `${base} ${unsure} ${unsure === 1 ? 'question was' : 'questions were'} not answered, so the real danger may be higher than this screen shows.`
        : base,
  };
}
