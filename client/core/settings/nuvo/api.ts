import { phrase } from '../../i18n';
import { getJson, sendJson } from '../../api/json';
import type { OutreachEntry, OutreachRule } from './nuvo.logic';

export const nuvoKeys = {
  settings: ['settings', 'assistant'] as const,
  preferences: ['settings', 'learned-preferences'] as const,
  rules: ['settings', 'outreach', 'rules'] as const,
  log: ['settings', 'outreach', 'log'] as const,
};

export interface LearnedPreference {
  id: number;
  preference?: string | null;
  category?: string | null;
  learned_from?: string | null;
  created_at?: string | null;
}

export const fetchSettings = () =>
  getJson<Record<string, unknown> | null>('/settings', { fallback: phrase('Could not load your settings.') });

export async function fetchPreferences(): Promise<LearnedPreference[]> {
  const answer = await getJson<{ preferences?: LearnedPreference[] } | null>('/agent/preferences', {
    fallback: phrase('Could not load learned preferences.'),
  });
  return Array.isArray(answer?.preferences) ? answer.preferences : [];
}

export const forgetPreference = (id: number) =>
  sendJson('DELETE', `/agent/preferences/${id}`, undefined, { fallback: phrase('Could not forget that preference.') });

const listOf = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

export const fetchRules = async () =>
  listOf<OutreachRule>(await getJson('/ai/outreach-rules', { fallback: phrase('Could not load outreach rules.') }));

export const fetchLog = async () =>
  listOf<OutreachEntry>(await getJson('/ai/outreach-log?limit=20', { fallback: phrase('Could not load outreach activity.') }));

export const setRule = (id: number, enabled: boolean) =>
  sendJson<OutreachRule>('PUT', `/ai/outreach-rules/${id}`, { enabled }, { fallback: phrase('Could not change that rule.') });

export const decideOutreach = (id: number, approved: boolean) =>
  sendJson<OutreachEntry>(
    'POST',
    `/ai/outreach-log/${id}/approve`,
    { approved },
    { fallback: approved ? phrase('Could not send that message.') : phrase('Could not dismiss that message.') },
  );

export interface DemoPatient {
  id: number;
  display_name?: string | null;
  client_id?: string | null;
}

// The desktop host has no service cookies; like every other call this one carries the bearer token there.
export const generateDemoPatient = () =>
  sendJson<DemoPatient>('POST', '/seed/demo-patient', undefined, { fallback: phrase('Something went wrong') });
