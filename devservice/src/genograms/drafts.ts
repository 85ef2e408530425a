import { randomUUID } from 'node:crypto';
import { AI_SENTENCES, type AiProvider, type ChatMessage } from '../ai/provider.js';
import { ApiError, type Fields } from '../http.js';

/**
 * AI drafts of a family map or ecomap. With a model, it is asked for a map as JSON and the answer
 * is held to the map's shape; without one, the draft is built by rule from the chart's own words:
 * each relative or system the history names becomes one item, and the sentences that name them are
 * the insights. Nothing the text does not say is added.
 */

export type MapKind = 'genogram' | 'ecomap';

export interface Draft {
  map: Fields;
  clinicalSummary: string;
  insights: string[];
  sourceDocumentId?: number;
}

const MAX_ITEMS = 60;
const MAX_INSIGHTS = 8;

const id = (kind: string) => `${kind}-${randomUUID()}`;

const sentencesOf = (text: string) =>
  text
    .split(/(?<=[.!?])\s+|\n+/)
    .map((s) => s.trim())
    .filter(Boolean);

interface Relative {
  pattern: RegExp;
  role: string;
  gender: string;
  name: string;
  generation: -2 | -1 | 0 | 1;
  link: 'parent' | 'sibling' | 'partner' | 'former' | 'child' | 'grandparent';
}

const RELATIVES: Relative[] = [
  {
    pattern: /\b(mother|mom|mum)\b/i,
    role: 'mother',
    gender: 'female',
    name: 'Mother',
    generation: -1,
    link: 'parent',
  },
  { pattern: /\b(father|dad)\b/i, role: 'father', gender: 'male', name: 'Father', generation: -1, link: 'parent' },
  {
    pattern: /\bstep-?(mother|mom)\b/i,
    role: 'parent',
    gender: 'female',
    name: 'Stepmother',
    generation: -1,
    link: 'parent',
  },
  {
    pattern: /\bstep-?(father|dad)\b/i,
    role: 'parent',
    gender: 'male',
    name: 'Stepfather',
    generation: -1,
    link: 'parent',
  },
  {
    pattern: /\b(grandmother|grandma)\b/i,
    role: 'grandparent',
    gender: 'female',
    name: 'Grandmother',
    generation: -2,
    link: 'grandparent',
  },
  {
    pattern: /\b(grandfather|grandpa)\b/i,
    role: 'grandparent',
    gender: 'male',
    name: 'Grandfather',
    generation: -2,
    link: 'grandparent',
  },
  { pattern: /\b(sister)s?\b/i, role: 'sibling', gender: 'female', name: 'Sister', generation: 0, link: 'sibling' },
  { pattern: /\b(brother)s?\b/i, role: 'sibling', gender: 'male', name: 'Brother', generation: 0, link: 'sibling' },
  {
    pattern: /(?<!\bex-?)\b(husband)\b/i,
    role: 'partner',
    gender: 'male',
    name: 'Husband',
    generation: 0,
    link: 'partner',
  },
  {
    pattern: /(?<!\bex-?)\b(wife)\b/i,
    role: 'partner',
    gender: 'female',
    name: 'Wife',
    generation: 0,
    link: 'partner',
  },
  {
    pattern: /(?<!\bex-?)\b(partner|boyfriend|girlfriend|spouse)\b/i,
    role: 'partner',
    gender: 'unknown',
    name: 'Partner',
    generation: 0,
    link: 'partner',
  },
  {
    pattern: /\bex-?(husband|wife|partner)\b/i,
    role: 'former partner',
    gender: 'unknown',
    name: 'Former partner',
    generation: 0,
    link: 'former',
  },
  { pattern: /\b(son)s?\b/i, role: 'child', gender: 'male', name: 'Son', generation: 1, link: 'child' },
  { pattern: /\b(daughter)s?\b/i, role: 'child', gender: 'female', name: 'Daughter', generation: 1, link: 'child' },
];

const SYSTEMS: { pattern: RegExp; category: string; label: string }[] = [
  { pattern: /\b(job|work|employer|boss|coworkers?)\b/i, category: 'work-school', label: 'Work' },
  { pattern: /\b(school|college|university|teacher|class(es)?)\b/i, category: 'work-school', label: 'School' },
  {
    pattern: /\b(doctor|physician|psychiatrist|clinic|hospital|primary care)\b/i,
    category: 'healthcare',
    label: 'Healthcare',
  },
  {
    pattern: /\b(court|probation|lawyer|attorney|custody|police|DCFS|CPS)\b/i,
    category: 'legal',
    label: 'Legal / court',
  },
  { pattern: /\b(housing|landlord|shelter|eviction|apartment)\b/i, category: 'housing', label: 'Housing' },
  { pattern: /\b(debt|money|financial|bills|unemployment|benefits)\b/i, category: 'financial', label: 'Finances' },
  { pattern: /\b(church|mosque|temple|synagogue|faith|spiritual)\b/i, category: 'spiritual', label: 'Faith community' },
  { pattern: /\b(friends?)\b/i, category: 'friend', label: 'Friends' },
  { pattern: /\b(AA|NA|support group|sponsor|peer group)\b/, category: 'support', label: 'Support group' },
  { pattern: /\b(family|parents|siblings)\b/i, category: 'family', label: 'Family' },
  { pattern: /\b(case manager|agency|social worker|services)\b/i, category: 'service', label: 'Services' },
];

const STRESS =
  /\b(conflict|stress|stressful|argu\w*|fight\w*|estranged|cut ?off|abus\w*|violen\w*|evict\w*|debt|lost|fired)\b/i;
const SUPPORT = /\b(support\w*|close|helps?|helpful|reli(es|able)|good relationship|protective)\b/i;

const quoted = (text: string, pattern: RegExp) => sentencesOf(text).filter((s) => pattern.test(s));

/** A family map from the chart's words: the client, and each relative the history names, linked as it says. */
export function genogramFromText(clientName: string, text: string): Draft {
  const people: Fields[] = [];
  const relationships: Fields[] = [];
  const client = {
    id: id('person'),
    name: clientName,
    role: 'client',
    gender: 'unknown',
    tags: ['identified-client'],
    notes: '',
    x: 600,
    y: 380,
  };
  people.push(client);
  const relatives = RELATIVES.filter((r) => r.pattern.test(text));
  const parents: string[] = [];
  const slot = new Map<number, number>();
  for (const relative of relatives) {
    const n = slot.get(relative.generation) ?? 0;
    slot.set(relative.generation, n + 1);
    const person = {
      id: id('person'),
      name: relative.name,
      role: relative.role,
      gender: relative.gender,
      tags: [] as string[],
      notes: quoted(text, relative.pattern).join(' ').slice(0, 600),
      x: 600 + (n + 1) * 140 * (relative.generation === 0 ? 1 : n % 2 === 0 ? -1 : 1),
      y: 380 + relative.generation * 155,
    };
    people.push(person);
    const line = (type: string, from: string, to: string, status?: string, quality = 'plain') =>
      relationships.push({
        id: id('relationship'),
        from,
        to,
        type,
        quality,
        ...(status ? { status } : {}),
        label: '',
        notes: '',
      });
    if (relative.link === 'parent') {
      parents.push(person.id);
      line('parent_child', person.id, client.id);
    } else if (relative.link === 'child') line('parent_child', client.id, person.id);
    else if (relative.link === 'sibling') line('sibling', client.id, person.id);
    else if (relative.link === 'partner') line('partner', client.id, person.id, 'married');
    else if (relative.link === 'former') line('former_partner', client.id, person.id, 'divorced');
    else line('emotional', person.id, client.id);
    // A relationship the history calls strained also gets an emotional line, left for the clinician to qualify.
    if (STRESS.test(person.notes)) line('emotional', client.id, person.id, undefined, 'conflict');
  }
  if (parents.length === 2)
    relationships.push({
      id: id('relationship'),
      from: parents[0],
      to: parents[1],
      type: 'partner',
      quality: 'plain',
      status: 'married',
      label: '',
      notes: '',
    });
  const insights = relatives.flatMap((r) => quoted(text, r.pattern)).filter((s, i, all) => all.indexOf(s) === i);
  return {
    map: {
      version: 1,
      people: people.slice(0, MAX_ITEMS),
      relationships,
      annotations: [],
      households: [],
      events: [],
      viewport: { x: 0, y: 0, scale: 1 },
    },
    clinicalSummary: '',
    insights: insights.slice(0, MAX_INSIGHTS),
  };
}

/** An ecomap from the chart's words: the client in the centre and each system the history names around it. */
export function ecomapFromText(clientName: string, text: string): Draft {
  const center = { id: id('node'), label: clientName, category: 'client', kind: 'center', x: 600, y: 380, notes: '' };
  const nodes: Fields[] = [center];
  const connections: Fields[] = [];
  for (const system of SYSTEMS) {
    const said = quoted(text, system.pattern);
    if (said.length === 0) continue;
    const n = nodes.length;
    const angle = (n * 53 * Math.PI) / 180;
    const words = said.join(' ');
    const stress = STRESS.test(words);
    const support = SUPPORT.test(words);
    const node = {
      id: id('node'),
      label: system.label,
      category: stress && !support ? 'risk' : system.category,
      kind: 'system',
      x: Math.round(600 + 280 * Math.cos(angle)),
      y: Math.round(380 + 220 * Math.sin(angle)),
      notes: words.slice(0, 600),
    };
    nodes.push(node);
    connections.push({
      id: id('connection'),
      from: center.id,
      to: node.id,
      quality: stress && support ? 'conflicted' : stress ? 'stressful' : support ? 'supportive' : 'unknown',
      flow: 'bidirectional',
      label: '',
      notes: '',
    });
  }
  const insights = SYSTEMS.flatMap((s) => quoted(text, s.pattern)).filter((s, i, all) => all.indexOf(s) === i);
  return {
    map: { version: 1, nodes, connections, annotations: [], viewport: { x: 0, y: 0, scale: 1 } },
    clinicalSummary: '',
    insights: insights.slice(0, MAX_INSIGHTS),
  };
}

const SHAPES: Record<MapKind, string> = {
  genogram:
    '{"map": {"version": 1, "people": [{"id","name","role","gender","age","birthYear","deathYear","deceased","tags","notes","x","y"}], "relationships": [{"id","from","to","type","quality","status","label","notes"}], "annotations": [], "households": [], "events": [{"id","year","label","notes"}]}, "clinicalSummary": "", "insights": [""]}',
  ecomap:
    '{"map": {"version": 1, "nodes": [{"id","label","category","kind","x","y","notes"}], "connections": [{"id","from","to","quality","flow","label","notes"}], "annotations": []}, "clinicalSummary": "", "insights": [""]}',
};

const isObject = (value: unknown): value is Fields =>
  Boolean(value) && typeof value === 'object' && !Array.isArray(value);

/** A model's answer held to a draft's shape; the client reads the map's items once more when it applies it. */
export function checkedDraft(kind: MapKind, answer: string): Draft {
  let value: unknown;
  try {
    value = JSON.parse(answer);
  } catch {
    throw new ApiError(502, AI_SENTENCES.unreadable);
  }
  if (!isObject(value) || !isObject(value.map)) throw new ApiError(502, AI_SENTENCES.unreadable);
  const lists =
    kind === 'genogram'
      ? ['people', 'relationships', 'annotations', 'households', 'events']
      : ['nodes', 'connections', 'annotations'];
  const map: Fields = { version: 1, viewport: { x: 0, y: 0, scale: 1 } };
  for (const list of lists) {
    const items = value.map[list];
    map[list] = Array.isArray(items) ? items.filter(isObject).slice(0, MAX_ITEMS) : [];
  }
  return {
    map,
    clinicalSummary: typeof value.clinicalSummary === 'string' ? value.clinicalSummary.slice(0, 4000) : '',
    insights: Array.isArray(value.insights)
      ? value.insights
          .filter((s): s is string => typeof s === 'string')
          .map((s) => s.slice(0, 400))
          .slice(0, MAX_INSIGHTS)
      : [],
  };
}

/** A draft from chart text: by the model when one is configured, else by rule. */
export async function draftFrom(ai: AiProvider, kind: MapKind, clientName: string, text: string): Promise<Draft> {
  const byRule = kind === 'genogram' ? genogramFromText(clientName, text) : ecomapFromText(clientName, text);
  if (ai.kind === 'composer') return byRule;
  const messages: ChatMessage[] = [
    {
      role: 'system',
      content: [
        `You draft a clinical ${kind === 'genogram' ? 'family map (genogram)' : 'ecomap'} for the treating therapist.`,
        `Answer one JSON object shaped like ${SHAPES[kind]}.`,
        'Use only what the text says; never guess names, years, diagnoses or relationships.',
        'Place items on a 1200 by 760 canvas. Keep bracketed placeholders exactly as written.',
      ].join(' '),
    },
    { role: 'user', content: `Client: ${clientName}\n\n${text}` },
  ];
  return checkedDraft(kind, await ai.complete(messages, { json: true, maxTokens: 2000 }));
}

/** A conversational edit: the model's new map; without a model the map stays as it was and says why. */
export async function converse(
  ai: AiProvider,
  kind: MapKind,
  message: string,
  history: ChatMessage[],
  currentMap: Fields,
): Promise<{ map: Fields; changeSummary: string; insights: string[] }> {
  if (ai.kind === 'composer') {
    return {
      map: currentMap,
      changeSummary: 'No AI model is configured, so the map was left as it was. Edit it with the tools on the page.',
      insights: [],
    };
  }
  const messages: ChatMessage[] = [
    {
      role: 'system',
      content: [
        `You edit a clinical ${kind} for the treating therapist. The current map is: ${JSON.stringify(currentMap)}.`,
        `Answer one JSON object: {"map": <the whole edited map>, "changeSummary": "", "insights": [""]}.`,
        'Change only what the therapist asks; keep every id that stays.',
      ].join(' '),
    },
    ...history.slice(-12),
    { role: 'user', content: message },
  ];
  const answer = await ai.complete(messages, { json: true, maxTokens: 3000 });
  const draft = checkedDraft(kind, answer);
  const said = (JSON.parse(answer) as Fields).changeSummary;
  return {
    map: draft.map,
    changeSummary: typeof said === 'string' && said ? said.slice(0, 1000) : 'Map updated.',
    insights: draft.insights,
  };
}
