import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { Decision, Proposal } from './types';

export const proposalKeys = {
  all: ['proposals'] as const,
  list: ['proposals', 'list'] as const,
  waiting: ['proposals', 'needs-you'] as const,
  // Per signing: a note returned for changes and signed again has a closeout of its own.
  closeout: (sessionId: number, signedAt: string) => ['proposals', 'closeout', sessionId, signedAt] as const,
};

const listOf = (body: { proposals?: unknown } | null): Proposal[] =>
  Array.isArray(body?.proposals) ? (body.proposals as Proposal[]).filter((p) => p && typeof p.id === 'string') : [];

export async function fetchProposals(): Promise<Proposal[]> {
  return listOf(await getJson<{ proposals?: unknown }>('/assistant/proposals', { fallback: phrase('Could not load proposals.') }));
}

export async function fetchWaiting(): Promise<Proposal[]> {
  return listOf(
    await getJson<{ proposals?: unknown }>('/assistant/needs-you', { fallback: phrase('Could not load work waiting for you.') }),
  );
}

/** The answer's proposal: the same one after accept or deny, its replacement after reiterate. */
export async function decideProposal(id: string, decision: Decision, feedback: string, fallback: string): Promise<Proposal | null> {
  const body = await sendJson<{ proposal?: Proposal }>(
    'POST',
    `/assistant/proposals/${encodeURIComponent(id)}/decision`,
    { decision, feedback },
    { fallback },
  );
  return body?.proposal ?? null;
}

export async function fetchCloseout(sessionId: number): Promise<Proposal | null> {
  const body = await getJson<{ proposal?: Proposal }>(`/assistant/post-session/${sessionId}`, {
    fallback: phrase('Could not load the closeout.'),
  });
  return body?.proposal ?? null;
}
