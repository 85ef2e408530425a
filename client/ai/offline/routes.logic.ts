/**
 * Service calls that have a local equivalent when the desktop window loses the network: each
 * turns the service's request body into chat messages for the local model and the model's text
 * back into the body the service would have answered.
 */
export interface ChatMessage {
  role: string;
  content: string;
}

export type OfflineKind = 'notebook' | 'supervision' | 'practice' | 'risk_scan';

export type OfflineRequest = { messages: ChatMessage[]; json: boolean; maxTokens?: number } | 'not available';

export interface OfflineRoute {
  pattern: string;
  kind: OfflineKind;
  request(body: unknown): OfflineRequest;
  answer(text: string): unknown;
}

/** How many earlier turns a local request carries. */
export const HISTORY_LIMIT = 8;

function fields(body: unknown): Record<string, unknown> {
  return body !== null && typeof body === 'object' && !Array.isArray(body) ? (body as Record<string, unknown>) : {};
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
}

/** The body's last turns, roles kept as the caller wrote them; entries that are not turns are dropped. */
export function bodyHistory(body: unknown): ChatMessage[] {
  const messages = fields(body).messages;
  if (!Array.isArray(messages)) return [];
  return messages
    .slice(-HISTORY_LIMIT)
    .filter((entry): entry is Record<string, unknown> => entry !== null && typeof entry === 'object')
    .map((entry) => ({ role: text(entry.role), content: text(entry.content) }));
}

function questionChat(system: string) {
  return (body: unknown): OfflineRequest => ({
    messages: [{ role: 'system', content: system }, ...bodyHistory(body), { role: 'user', content: text(fields(body).question) }],
    json: false,
    maxTokens: 800,
  });
}

export const OfflineRouteTable: readonly OfflineRoute[] = [
  {
    pattern: '/notebook/notes/:id/chat',
    kind: 'notebook',
    request: questionChat(
      'You are Nuvo, helping a pre-licensed clinician study their class notes. Ground answers in the provided note context the user has shared. Be concise and accurate.',
    ),
    answer: (answer) => ({ answer }),
  },
  {
    pattern: '/agent/trainee/supervision-chat',
    kind: 'supervision',
    request: questionChat(
      'You are Nuvo, a supervision thinking-partner for a trainee or associate clinician. Be grounded, concise, and never replace the supervisor. Say so when something is not in the provided context.',
    ),
    answer: (answer) => ({ answer }),
  },
  {
    pattern: '/practice-client/message',
    kind: 'practice',
    request: (body) => {
      const persona = fields(body).persona;
      const system =
        persona !== undefined && persona !== null
          ? 'You are role-playing this fictional client for a training session: ' +
            JSON.stringify(persona) +
            '. Stay in character. Do NOT break character or offer clinical advice — you are the CLIENT, not the therapist. Respond briefly as the client would.'
          : 'You are role-playing a fictional therapy client for a training session. Stay in character.';
      return { messages: [{ role: 'system', content: system }, ...bodyHistory(body)], json: false, maxTokens: 300 };
    },
    answer: (reply) => ({ reply }),
  },
  {
    pattern: '/practice-client/feedback',
    kind: 'supervision',
    request: (body) => ({
      messages: [
        {
          role: 'system',
          content:
            'You are a clinical supervisor giving feedback to a trainee on their session with a simulated client. Be specific, kind, and supervisor-style. Reference what they actually said in the transcript.',
        },
        ...bodyHistory(body),
      ],
      json: false,
      maxTokens: 800,
    }),
    answer: (feedback) => ({ feedback }),
  },
  {
    pattern: '/ai/risk-scan',
    kind: 'risk_scan',
    request: (body) => ({
      messages: [
        {
          role: 'system',
          content:
            'You are Nuvo. Scan the provided text for any risk language (suicidal ideation, self-harm, abuse, homicide). If present, output JSON: {"risk":true,"severity":"low|moderate|high","concerns":["..."]}. If absent, output {"risk":false}. JSON only.',
        },
        { role: 'user', content: text(fields(body).text) },
      ],
      json: true,
      maxTokens: 400,
    }),
    answer: (answer) => {
      try {
        return JSON.parse(answer) as unknown;
      } catch {
        return { risk: false, error: 'parse failed' };
      }
    },
  },
];

function patternMatches(pattern: string, path: string): boolean {
  const want = pattern.split('/');
  const have = path.split('/');
  if (want.length !== have.length) return false;
  return want.every((segment, index) => (segment.startsWith(':') ? have[index] !== '' : segment === have[index]));
}

/** The first entry whose pattern covers the whole path (query string ignored), or null. */
export function matchOfflineRoute(path: string, table: readonly OfflineRoute[] = OfflineRouteTable): OfflineRoute | null {
  const bare = path.split(/[?#]/, 1)[0] ?? '';
  return table.find((route) => patternMatches(route.pattern, bare)) ?? null;
}
