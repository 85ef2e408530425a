export interface PortalFormField {
  id: string;
  label: string;
  type: string;
  required?: boolean;
  options?: string[];
}

export interface PortalForm {
  id: number;
  title: string;
  body?: string | null;
  submitted_at: string | null;
  responses?: Record<string, unknown> | null;
  fields?: PortalFormField[];
}

export interface SignatureRequest {
  id: number;
  title: string;
  status: string;
  signer_name: string | null;
  packet_id: number | null;
  packet_title: string | null;
  packet_created_at: string | null;
}

/** Open forms first, then submitted ones, each group newest first as the service sends them. */
export const openFirst = <T extends { submitted_at: string | null }>(forms: T[]): T[] =>
  [...forms].sort((a, b) => Number(Boolean(a.submitted_at)) - Number(Boolean(b.submitted_at)));

/** Requests grouped by packet (a request on its own is its own group), with how many are signed. */
export function byPacket(requests: SignatureRequest[]): { key: string; title: string; requests: SignatureRequest[]; signed: number }[] {
  const groups = new Map<string, { key: string; title: string; requests: SignatureRequest[]; signed: number }>();
  for (const r of requests) {
    const key = r.packet_id !== null ? `p${r.packet_id}` : `r${r.id}`;
    const group = groups.get(key) ?? { key, title: r.packet_title ?? r.title, requests: [], signed: 0 };
    group.requests.push(r);
    if (r.status === 'signed') group.signed += 1;
    groups.set(key, group);
  }
  return [...groups.values()];
}

/** Whether a signature request can still be signed: sent or viewed; anything else is closed. */
export const isSignable = (r: SignatureRequest) => r.status === 'sent' || r.status === 'viewed';

/** Required questions left unanswered (statements ask nothing). */
export function missingAnswers(fields: PortalFormField[], answers: Record<string, unknown>): string[] {
  return fields
    .filter((f) => f.required && f.type !== 'statement')
    .filter((f) => {
      const v = answers[f.id];
      return v === undefined || v === null || v === '' || (Array.isArray(v) && v.length === 0);
    })
    .map((f) => f.id);
}
