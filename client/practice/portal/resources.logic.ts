import { phrase } from '../../core/i18n';
import { readStorage, writeStorage } from '../../core/lib/storage';

/** The client's country, kept on the device so the safety page needs no service call to show it. */
export const COUNTRY_KEY = 'nuvo_client_country';

export interface CrisisLine {
  /** English label, translated where shown. */
  label: string;
  /** What to dial or text, as written locally. */
  number: string;
  action: 'call' | 'text' | 'call-or-text';
  /** Text to send, for text lines. */
  body?: string;
  emergency?: boolean;
}

/**
 * Crisis lines per country, carried in the app so the page shows them offline. Emergency
 * numbers come first; each list is short on purpose, for a person in distress.
 */
export const CRISIS_LINES: Record<string, { name: string; lines: CrisisLine[] }> = {
  US: {
    name: phrase('United States'),
    lines: [
      { label: phrase('Suicide & Crisis Lifeline'), number: '988', action: 'call-or-text' },
      { label: phrase('Crisis Text Line'), number: '741741', action: 'text', body: 'HOME' },
      { label: phrase('Emergency'), number: '911', action: 'call', emergency: true },
    ],
  },
  CA: {
    name: phrase('Canada'),
    lines: [
      { label: phrase('Suicide Crisis Helpline'), number: '988', action: 'call-or-text' },
      { label: phrase('Emergency'), number: '911', action: 'call', emergency: true },
    ],
  },
  GB: {
    name: phrase('United Kingdom'),
    lines: [
      { label: phrase('Samaritans'), number: '116 123', action: 'call' },
      { label: phrase('Shout'), number: '85258', action: 'text', body: 'SHOUT' },
      { label: phrase('Emergency'), number: '999', action: 'call', emergency: true },
    ],
  },
  IE: {
    name: phrase('Ireland'),
    lines: [
      { label: phrase('Samaritans'), number: '116 123', action: 'call' },
      { label: phrase('Emergency'), number: '112', action: 'call', emergency: true },
    ],
  },
  AU: {
    name: phrase('Australia'),
    lines: [
      { label: phrase('Lifeline'), number: '13 11 14', action: 'call' },
      { label: phrase('Emergency'), number: '000', action: 'call', emergency: true },
    ],
  },
  MX: {
    name: phrase('Mexico'),
    lines: [
      { label: phrase('Línea de la Vida'), number: '800 911 2000', action: 'call' },
      { label: phrase('Emergency'), number: '911', action: 'call', emergency: true },
    ],
  },
  ES: {
    name: phrase('Spain'),
    lines: [
      { label: phrase('Suicide prevention line'), number: '024', action: 'call' },
      { label: phrase('Emergency'), number: '112', action: 'call', emergency: true },
    ],
  },
  FR: {
    name: phrase('France'),
    lines: [
      { label: phrase('Suicide prevention line'), number: '3114', action: 'call' },
      { label: phrase('Emergency'), number: '112', action: 'call', emergency: true },
    ],
  },
  CN: {
    name: phrase('China'),
    lines: [
      { label: phrase('Ambulance'), number: '120', action: 'call', emergency: true },
      { label: phrase('Police'), number: '110', action: 'call', emergency: true },
    ],
  },
};

/** The stored country when it is one we carry numbers for; the United States otherwise. */
export function clientCountry(): string {
  const stored = readStorage(COUNTRY_KEY);
  return stored && stored in CRISIS_LINES ? stored : 'US';
}

export function rememberCountry(code: string): void {
  if (code in CRISIS_LINES) writeStorage(COUNTRY_KEY, code);
}
