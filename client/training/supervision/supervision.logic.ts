import { DateTime } from 'luxon';
import { phrase, translate } from '../../core/i18n';
import type { ActionItem, ClientOption, DiscussionEntry, NewTodo, SupervisionItem } from './types';

/** Assistant replies that were queued by mistake as supervision questions. */
const NOISE = /I'll work on this in the background|Tasks inbox|result will show up|you can close this chat/i;

export const withoutNoise = (items: readonly SupervisionItem[]) => items.filter((item) => !NOISE.test(`${item.title}\n${item.details}`));

export const GENERAL = 'general';

export interface CaseGroup {
  key: string;
  patientId: number | null;
  label: string;
  openItems: number;
  openActions: number;
  hasHistory: boolean;
}

export const isOpenItem = (item: SupervisionItem) => item.status !== 'discussed';
export const isOpenAction = (action: ActionItem) => action.status === 'open';
export const groupKeyOf = (patientId: number | null | undefined) =>
  patientId === null || patientId === undefined ? GENERAL : String(patientId);

interface Named {
  id?: number;
  patient_id?: number | null;
  display_name?: string | null;
  client_id?: string | null;
}

function labelOf(named: Named, id: number): string {
  if (named.display_name) return named.display_name;
  if (named.client_id) return named.client_id;
  return translate('Client #{id}', { id });
}

/**
 * One group per client plus the general one, with the open work of each; the general group is
 * always last, the others by open work (most first), then by label.
 */
export function caseGroups(
  clients: readonly ClientOption[],
  items: readonly SupervisionItem[],
  actions: readonly ActionItem[],
  feedback: readonly DiscussionEntry[],
): CaseGroup[] {
  const groups = new Map<string, CaseGroup>();
  const ensure = (patientId: number | null, named: Named) => {
    const key = groupKeyOf(patientId);
    let group = groups.get(key);
    if (!group) {
      group = {
        key,
        patientId,
        label: patientId === null ? translate('General (no client)') : labelOf(named, patientId),
        openItems: 0,
        openActions: 0,
        hasHistory: false,
      };
      groups.set(key, group);
    }
    return group;
  };
  for (const client of clients) ensure(client.id, client);
  ensure(null, {});
  for (const item of items) {
    const group = ensure(item.patient_id ?? null, item);
    if (isOpenItem(item)) group.openItems += 1;
  }
  for (const action of actions) {
    const group = ensure(action.patient_id ?? null, action);
    if (isOpenAction(action)) group.openActions += 1;
  }
  for (const entry of feedback) ensure(entry.patient_id ?? null, entry).hasHistory = true;
  const work = (group: CaseGroup) => group.openItems + group.openActions;
  return [...groups.values()].sort((a, b) => {
    if (a.key === GENERAL || b.key === GENERAL) return a.key === GENERAL ? 1 : -1;
    return work(b) - work(a) || a.label.localeCompare(b.label);
  });
}

/** The picker's text: the label, with its open counts when there are any. */
export function pickerLabel(group: CaseGroup): string {
  if (group.openItems === 0 && group.openActions === 0) return group.label;
  return translate('{label} ({items} questions, {actions} to-dos)', {
    label: group.label,
    items: group.openItems,
    actions: group.openActions,
  });
}

/** Until the user picks: the first client with open work, else the first client, else general. */
export function defaultGroup(groups: readonly CaseGroup[]): string | null {
  const clients = groups.filter((group) => group.key !== GENERAL);
  return (clients.find((group) => group.openItems + group.openActions > 0) ?? clients[0] ?? groups[0])?.key ?? null;
}

export const TITLE_LIMIT = 140;

const firstLine = (text: string) =>
  text
    .split('\n')
    .find((line) => line.trim() !== '')
    ?.trim() ?? '';

export interface PageForm {
  happened: string;
  questions: string;
  supervisorNotes: string;
  checked: readonly number[];
  todos: readonly NewTodo[];
}

export interface SavePlan {
  item: { title: string; details: string } | null;
  session: { discussion_notes: string; discussed_item_ids: number[]; action_items: NewTodo[] } | null;
}

export const NOTHING_TO_SAVE = phrase(
  'Nothing to save yet - jot what happened, add questions, capture supervisor notes, or add an action.',
);

/** What saving a notebook page sends: a note item, a supervision session, or both; null when empty. */
export function savePlan(form: PageForm): SavePlan | null {
  const happened = form.happened.trim();
  const questions = form.questions.trim();
  const notes = form.supervisorNotes.trim();
  const todos = form.todos.map((todo) => ({ text: todo.text.trim(), due_at: todo.due_at || null })).filter((todo) => todo.text);
  if (!happened && !questions && !notes && form.checked.length === 0 && todos.length === 0) return null;
  let item: SavePlan['item'] = null;
  if (happened || questions) {
    const title = firstLine(happened) || firstLine(questions);
    item = {
      title: title ? [...title].slice(0, TITLE_LIMIT).join('') : 'Supervision note',
      details: [happened ? `What happened this week:\n${happened}` : '', questions ? `Questions for supervision:\n${questions}` : '']
        .filter(Boolean)
        .join('\n\n'),
    };
  }
  const session =
    notes || form.checked.length > 0 || todos.length > 0
      ? { discussion_notes: notes, discussed_item_ids: [...form.checked], action_items: todos }
      : null;
  return { item, session };
}

/** Today in the clinician's zone, as a calendar day. */
export const todayIn = (zone: string, now: DateTime = DateTime.now()) => now.setZone(zone).toISODate() ?? '';

/**
 * An open to-do is overdue once its whole due day has passed on the clinician's calendar: a to-do
 * due today is not overdue before midnight there.
 */
export function isOverdue(action: ActionItem, today: string): boolean {
  return (
    action.status === 'open' && typeof action.due_at === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(action.due_at) && action.due_at < today
  );
}

export function clearCompletedQuestion(count: number): string {
  return count === 1
    ? translate("Remove 1 completed to-do? You can't undo this.")
    : translate("Remove {n} completed to-dos? You can't undo this.", { n: count });
}

/** Rows of the edit box: its line count, kept between 4 and 12. */
export const editRows = (text: string) => Math.min(12, Math.max(4, text.split('\n').length));
