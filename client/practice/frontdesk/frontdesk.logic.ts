import { phrase } from '../../core/i18n';
import type { Inquiry } from './api';

export const TABS = [
  { key: 'new', label: phrase('Active') },
  { key: 'contacted', label: phrase('Contacted') },
  { key: 'accepted', label: phrase('Accepted') },
  { key: 'archived', label: phrase('Archived') },
  { key: 'all', label: phrase('All') },
] as const;
export type TabKey = (typeof TABS)[number]['key'];

export const STATUS_LABELS: Record<string, string> = {
  new: phrase('Active'),
  contacted: phrase('Contacted'),
  accepted: phrase('Accepted'),
  archived: phrase('Archived'),
  declined: phrase('Declined'),
};

export const CALL_FILTERS = [
  { key: 'all', label: phrase('All') },
  { key: 'inbound', label: phrase('Inbound') },
  { key: 'outbound', label: phrase('Outbound') },
  { key: 'crisis', label: phrase('Crisis') },
  { key: 'voicemail', label: phrase('Voicemail') },
] as const;

export const isTab = (value: string | null): value is TabKey => TABS.some((tab) => tab.key === value);

/** An inquiry's status; one the service left out is a new one. */
export const statusOf = (inquiry: Pick<Inquiry, 'status'>) => (inquiry.status ? String(inquiry.status) : 'new');

/** The tab counts, from the full list: a missing status counts as Active, All is the total. */
export function tabCounts(all: readonly Pick<Inquiry, 'status'>[]): Record<TabKey, number> {
  const counts: Record<TabKey, number> = { new: 0, contacted: 0, accepted: 0, archived: 0, all: all.length };
  for (const inquiry of all) {
    const status = statusOf(inquiry);
    if (status in counts && status !== 'all') counts[status as TabKey] += 1;
  }
  return counts;
}

/** The selection stays on the same inquiry while it is listed (or the one the address names), else the first. */
export function pickSelected(list: readonly Inquiry[], current: number | null, named: number | null): number | null {
  if (current !== null && list.some((i) => i.id === current)) return current;
  if (named !== null && list.some((i) => i.id === named)) return named;
  return list[0]?.id ?? null;
}

export const isPhoneInquiry = (inquiry: Inquiry) => inquiry.channel === 'phone' || Boolean(inquiry.phone_call);

const keyLabel = (key: string) => {
  const spaced = key.replace(/_/g, ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
};

/** A structured value for display: lists joined by " | ", objects as "Key: value" joined the same way, empties dropped. */
export function flatten(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (Array.isArray(value)) return value.map(flatten).filter(Boolean).join(' | ');
  if (typeof value === 'object') {
    return Object.entries(value as Record<string, unknown>)
      .map(([key, inner]) => {
        const text = flatten(inner);
        return text ? `${keyLabel(key)}: ${text}` : '';
      })
      .filter(Boolean)
      .join(' | ');
  }
  return String(value).trim();
}

/** "+1..." and the last four digits; null when there are not four digits to show. */
export function maskPhone(phone: string | null | undefined): string | null {
  const digits = String(phone ?? '').replace(/\D/g, '');
  return digits.length >= 4 ? `+1...${digits.slice(-4)}` : null;
}

/** Under a minute "45s"; else "1m 15s", or "2m" when no seconds remain. */
export function durationLabel(seconds: number | null | undefined): string | null {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds < 0) return null;
  const whole = Math.round(seconds);
  if (whole < 60) return `${whole}s`;
  const rest = whole % 60;
  return rest ? `${Math.floor(whole / 60)}m ${rest}s` : `${Math.floor(whole / 60)}m`;
}

/** The reason shown on the card: structured, else the reason for care, else the message; null when none. */
export function reasonOf(inquiry: Inquiry): string | null {
  return flatten(inquiry.structured?.reason) || inquiry.reason_for_care?.trim() || inquiry.message?.trim() || null;
}

const PAYER_PHRASES: Record<string, string> = {
  accepted: phrase('therapist accepts plan'),
  not_accepted: phrase('therapist does not list plan'),
  pending: phrase('therapist participation pending'),
  unknown: phrase('therapist participation unknown'),
};

/** The mail link of a draft: only when the inquiry has an e-mail to write to. */
export function mailLink(email: string | null | undefined, subject: string, body: string): string | null {
  if (!email || !/^[^\s@]+@[^\s@]+$/.test(email)) return null;
  return `mailto:${encodeURIComponent(email)}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

export const payerPhrase = (status: string | null | undefined): string =>
  PAYER_PHRASES[status ?? 'unknown'] ?? phrase('therapist participation unknown');
