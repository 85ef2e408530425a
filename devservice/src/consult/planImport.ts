import type { Db } from '../db.js';
import { ApiError } from '../http.js';
import { addGoal, createPlan, currentPlan, goalInput } from '../plans/store.js';

export const MAX_GOALS = 10;
export const NO_GOALS =
  'No treatment goals were found in that text. Ask Nuvo to write them as "Goal 1: …", then save again.';

const clean = (line: string) =>
  line
    .replace(/<[^>]*>/g, '')
    .replace(/^\s*#+\s*/, '')
    .replace(/^\s*(?:[-*•]|\d+[.)])\s+/, '')
    .replace(/\*\*|__/g, '')
    .trim();

/**
 * The goals a consult answer writes out: "Goal 1: …" or "Goal: …" lines first; failing those,
 * the list items under a heading that names goals. Objectives and interventions are not goals.
 */
export function goalsIn(text: string): string[] {
  const lines = text.split(/\r?\n/).map(clean).filter(Boolean);
  const labelled = lines
    .map((line) =>
      /^(?:long[- ]term\s+|short[- ]term\s+|treatment\s+)?goal\s*#?\d*\s*[:.–—-]\s*(.{8,})$/i.exec(line)?.[1]?.trim(),
    )
    .filter((goal): goal is string => !!goal)
    // A goal is its first sentence; what follows on the same line is discussion.
    .map((goal) => goal.split(/(?<=[.!?])\s+/)[0]!);
  if (labelled.length > 0) return unique(labelled);
  const raw = text.split(/\r?\n/);
  const found: string[] = [];
  let inGoals = false;
  for (const line of raw) {
    const heading = /^\s*(?:#+\s*|\*\*)?([^:*]+?)(?:\*\*)?:?\s*$/.exec(line)?.[1] ?? null;
    if (heading && !/^\s*(?:[-*•]|\d+[.)])\s/.test(line)) {
      inGoals = /\bgoals?\b/i.test(heading) && !/objective|intervention/i.test(heading);
      continue;
    }
    if (inGoals && /^\s*(?:[-*•]|\d+[.)])\s+/.test(line) && clean(line).length >= 8) found.push(clean(line));
  }
  return unique(found);
}

function unique(goals: string[]): string[] {
  const seen = new Set<string>();
  return goals
    .filter((goal) => {
      const key = goal.toLowerCase();
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    })
    .slice(0, MAX_GOALS)
    .map((goal) => goal.slice(0, 1000));
}

/** Adds the goals to the client's current plan, starting one when there is none; all or nothing. */
export function importPlanGoals(db: Db, therapistId: number, patientId: number, content: string): number {
  const goals = goalsIn(content);
  if (goals.length === 0) throw new ApiError(422, NO_GOALS);
  return db.transaction(() => {
    const plan = currentPlan(db, patientId) ?? createPlan(db, therapistId, patientId, '');
    for (const goal of goals) addGoal(db, therapistId, plan.id, goalInput({ goal_text: goal }));
    return goals.length;
  })();
}
