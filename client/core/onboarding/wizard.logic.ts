import { phrase } from '../i18n';
import { DateTime } from 'luxon';

export const STEP_COUNT = 5;
export const TRAINEE_STEP_NAMES = [
  phrase('Welcome'),
  phrase('About you'),
  phrase('Your training'),
  phrase('Your supervisor'),
  phrase('Your first case'),
];
export const WELCOME_BACK_MINUTES = 1440;

const clampStep = (n: number) => Math.min(STEP_COUNT, Math.max(1, Math.trunc(n)));
const asNumber = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : Number.NaN);

/** The trainee step to show: the one after the last saved or skipped, within 1..5. */
export function traineeShownStep(step: unknown): number {
  const n = asNumber(step);
  if (!Number.isFinite(n) || n <= 0) return 1;
  return clampStep(n + 1);
}

/** The associate step to show on opening: the saved one, within 1..5. */
export function associateShownStep(step: unknown): number {
  const n = asNumber(step);
  return Number.isFinite(n) && n > 0 ? clampStep(n) : 1;
}

/**
 * Where the associate wizard goes after a save of step `current`: one on from the step the
 * answer names; a refused save keeps the step it had and still moves on by one.
 */
export function associateNextStep(current: number, answerStep: unknown): number {
  const base = Number.isFinite(asNumber(answerStep)) ? clampStep(asNumber(answerStep)) : current;
  return clampStep(base + 1);
}

/** Accounts older than a day that never started see the "welcome back" line. */
export function isWelcomeBack(createdAt: unknown, savedStep: unknown, now: Date): boolean {
  if (typeof createdAt !== 'string' || asNumber(savedStep) > 0) return false;
  const created = DateTime.fromISO(createdAt, { zone: 'utc' });
  if (!created.isValid) return false;
  return DateTime.fromJSDate(now).diff(created, 'minutes').minutes > WELCOME_BACK_MINUTES;
}

/** The ten questions: [label on the form, wording in the profile text]. */
export const PROFILE_QUESTIONS: readonly { key: string; label: string; inText?: string }[] = [
  { key: 'why', label: phrase('What brings you to therapy work?') },
  { key: 'stage', label: phrase('Where are you in your training?') },
  {
    key: 'populations',
    label: phrase('What client populations or issues do you work with most?'),
    inText: 'Client populations or issues you work with most?',
  },
  { key: 'growth', label: phrase('What are you working on as a clinician right now?') },
  { key: 'doc_style', label: phrase('Documentation style') },
  { key: 'prep', label: phrase('What do you want from Nuvo in session prep?') },
  { key: 'response_style', label: phrase('Response style') },
  { key: 'tone', label: phrase('Tone') },
  { key: 'rules', label: phrase('Anything Nuvo should always or never do?') },
  { key: 'else', label: phrase('Anything else you want Nuvo to know about you?') },
];

/** The answers given, numbered among themselves; empty when nothing was answered. */
export function profileText(answers: Readonly<Record<string, string>>): string {
  const given = PROFILE_QUESTIONS.filter((q) => (answers[q.key] ?? '').trim() !== '');
  return given.map((q, i) => `Step ${i + 1}: ${q.inText ?? q.label}\n${(answers[q.key] ?? '').trim()}`).join('\n\n---\n\n');
}

export interface FirstCaseForm {
  preferred: string;
  first_name: string;
  last_name: string;
  email: string;
  phone: string;
  presenting_concerns: string;
  notes: string;
}

const orNull = (value: string) => (value.trim() === '' ? null : value.trim());

export function firstCaseBody(form: FirstCaseForm): Record<string, string | null> {
  const full = [form.first_name.trim(), form.last_name.trim()].filter(Boolean).join(' ');
  return {
    display_name: form.preferred.trim() || full || 'New client',
    first_name: orNull(form.first_name),
    last_name: orNull(form.last_name),
    email: orNull(form.email),
    phone: orNull(form.phone),
    notes: orNull(form.notes),
    presenting_concerns: orNull(form.presenting_concerns),
    client_type: 'individual',
  };
}

const sameAddress = (a: unknown, b: unknown) =>
  typeof a === 'string' && typeof b === 'string' && a.trim() !== '' && a.trim().toLowerCase() === b.trim().toLowerCase();

/** "Resend verification" (and the verified line) only for the saved, verified address unchanged. */
export function schoolEmailVerified(saved: unknown, verified: unknown, typed: string): boolean {
  return verified === true && sameAddress(saved, typed);
}

export interface TrainingForm {
  discipline: string;
  practice_state: string;
  school_email: string;
  training_program: string;
  expected_graduation_year: string;
}

export function trainingBody(form: TrainingForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    discipline: orNull(form.discipline),
    practice_state: orNull(form.practice_state),
    training_program: orNull(form.training_program),
    expected_graduation_year: /^\d{4}$/.test(form.expected_graduation_year) ? Number(form.expected_graduation_year) : null,
  };
  if (form.school_email.trim()) body.school_email = form.school_email.trim();
  return body;
}

export function graduationYears(now: Date): string[] {
  const year = now.getFullYear();
  return Array.from({ length: 6 }, (_, i) => String(year + i));
}

export interface SupervisorForm {
  site_name_person: string;
  site_email: string;
  site_name: string;
  hasSchool: boolean;
  school_name: string;
  school_email: string;
}

export function supervisorBody(form: SupervisorForm): Record<string, unknown> {
  const body: Record<string, unknown> = {
    site: { name: form.site_name_person.trim(), email: form.site_email.trim(), site_name: form.site_name.trim() },
  };
  if (form.hasSchool) body.school = { name: form.school_name.trim(), email: form.school_email.trim() };
  return body;
}
