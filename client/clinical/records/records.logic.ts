import { phrase } from '../../core/i18n';

/** The device's own calendar day (the clinician's wall calendar), never UTC's. */
export function localDay(at: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

/** The dates an episode's export covers: from its start (else 2000-01-01) to its end (else today). */
export function episodeExportRange(start: string | null, end: string | null, now: Date): { start: string; end: string } {
  return { start: start || '2000-01-01', end: end || localDay(now) };
}

/** Label of a camera photo uploaded without one: the kind, "photo" and the day. */
export function photoLabel(kindLabel: string, typed: string, now: Date): string {
  return typed.trim() || `${kindLabel} photo ${localDay(now)}`;
}

/** Whole days left before an instant, never below zero. */
export function daysLeft(expiresAt: string, now: Date): number {
  const ms = Date.parse(expiresAt) - now.getTime();
  return Number.isFinite(ms) ? Math.max(0, Math.ceil(ms / 86_400_000)) : 0;
}

export const DOCUMENT_KINDS: [string, string][] = [
  ['consent', phrase('Consent')],
  ['roi', phrase('Release of Info')],
  ['insurance_card', phrase('Insurance')],
  ['external_record', phrase('External Record')],
  ['assessment', phrase('Assessment')],
  ['correspondence', phrase('Correspondence')],
  ['legal', phrase('Legal')],
  ['clinical', phrase('Clinical')],
  ['other', phrase('Other')],
];

export const kindLabel = (kind: string) =>
  kind === 'record'
    ? phrase('Record')
    : kind === 'intake_source'
      ? phrase('Intake source')
      : (DOCUMENT_KINDS.find(([key]) => key === kind)?.[1] ?? phrase('Other'));

/** Packets offered ready-made, by the consents each sends. */
export const PACKET_PRESETS: { label: string; keys: string[] }[] = [
  { label: phrase('Adult intake'), keys: ['informed_consent', 'npp', 'roi'] },
  { label: phrase('Minor intake'), keys: ['informed_consent', 'npp', 'roi'] },
  { label: phrase('Couples intake'), keys: ['informed_consent', 'npp', 'roi'] },
  { label: phrase('Telehealth add-on'), keys: ['telehealth_consent'] },
  { label: phrase('AI + recording consent'), keys: ['recording_consent'] },
  { label: phrase('OON/private-pay packet'), keys: ['informed_consent', 'npp', 'roi', 'sms_consent'] },
];
export const ALL_CONSENT_KEYS = ['informed_consent', 'npp', 'roi', 'telehealth_consent', 'recording_consent', 'sms_consent'];

/** A request may be voided only before it was signed or declined. */
export const canVoid = (status: string) => status === 'draft' || status === 'sent' || status === 'viewed';

export const ROI_COLOR: Record<string, string> = { none: 'gray', requested: 'blue', active: 'teal', expired: 'orange', revoked: 'red' };

/** Who may sign a form. */
export const PARTY_LABEL: Record<string, string> = {
  client: phrase('client'),
  guardian: phrase('guardian'),
  clinician: phrase('clinician'),
  supervisor: phrase('supervisor'),
};
