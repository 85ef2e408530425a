import type {
  Annotation,
  EcomapConnection,
  EcomapMap,
  EcomapNode,
  Gender,
  GenogramMap,
  Household,
  LifeEvent,
  Person,
  Relationship,
  RelationshipType,
} from './types';
import {
  COUPLE_STATUSES,
  ECOMAP_CATEGORIES,
  ECOMAP_FLOWS,
  ECOMAP_QUALITIES,
  GENDERS,
  MARKER_BY_VALUE,
  QUALITY_LABELS,
  RELATIONSHIP_TYPES,
  ROLES,
} from './vocab';

/**
 * Reading a stored map. Anything the service hands back is checked here: a missing list reads as
 * empty, an item without an id or of an unknown kind is left out, an unknown value takes the
 * field's default, and ids of every age are kept as they are (older maps used the time in
 * milliseconds and five random characters; new items get UUIDs, which pasting in bulk cannot make
 * collide).
 */

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields => typeof value === 'object' && value !== null && !Array.isArray(value);
const list = (value: unknown): Fields[] => (Array.isArray(value) ? value.filter(isObject) : []);
const str = (value: unknown, max = 2000): string =>
  typeof value === 'string' ? value.slice(0, max) : typeof value === 'number' ? String(value) : '';
const num = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const optionalYear = (value: unknown): number | null => {
  const n = typeof value === 'string' && value.trim() ? Number(value) : value;
  return typeof n === 'number' && Number.isInteger(n) && n > 0 && n < 3000 ? n : null;
};
const optionalAge = (value: unknown): number | null => {
  const n = typeof value === 'string' && value.trim() ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n) && n >= 0 && n < 150 ? Math.round(n) : null;
};
const idOf = (value: unknown): string | null =>
  typeof value === 'string' && value.trim() ? value.slice(0, 120) : typeof value === 'number' ? String(value) : null;
const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;

function uuid(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  // Pages served outside a secure context have getRandomValues but not randomUUID.
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export type ItemKind = 'person' | 'relationship' | 'annotation' | 'household' | 'event' | 'node' | 'connection';
export const newId = (kind: ItemKind): string => `${kind}-${uuid()}`;

const RELATIONSHIP_KINDS = Object.keys(RELATIONSHIP_TYPES) as RelationshipType[];

function readPerson(raw: Fields): Person | null {
  const id = idOf(raw.id);
  if (!id) return null;
  const deathYear = optionalYear(raw.deathYear);
  return {
    id,
    name: str(raw.name, 200),
    role: oneOf(raw.role, ROLES, 'other'),
    gender: oneOf<Gender>(raw.gender, GENDERS, 'unknown'),
    age: optionalAge(raw.age),
    birthYear: optionalYear(raw.birthYear),
    deathYear,
    deceased: raw.deceased === true || deathYear !== null,
    lgbtq: raw.lgbtq === true,
    ...(raw.trans === 'man' || raw.trans === 'woman' ? { trans: raw.trans } : {}),
    // An unknown marker is dropped rather than drawn as something it is not.
    tags: Array.isArray(raw.tags) ? [...new Set(raw.tags.filter((t): t is string => typeof t === 'string' && MARKER_BY_VALUE.has(t)))] : [],
    notes: str(raw.notes, 4000),
    x: Math.round(num(raw.x, 600)),
    y: Math.round(num(raw.y, 380)),
  };
}

function readRelationship(raw: Fields, people: Set<string>): Relationship | null {
  const id = idOf(raw.id);
  const from = idOf(raw.from);
  const to = idOf(raw.to);
  if (!id || !from || !to || from === to || !people.has(from) || !people.has(to)) return null;
  if (!RELATIONSHIP_KINDS.includes(raw.type as RelationshipType)) return null;
  const type = raw.type as RelationshipType;
  const couple = type === 'partner' || type === 'former_partner';
  const status = couple ? oneOf(raw.status, Object.keys(COUPLE_STATUSES), type === 'partner' ? 'married' : 'divorced') : undefined;
  return {
    id,
    from,
    to,
    type,
    quality: oneOf(raw.quality, Object.keys(QUALITY_LABELS), type === 'emotional' ? 'unknown' : 'plain'),
    ...(status ? { status } : {}),
    ...(str(raw.marriageDate, 20) ? { marriageDate: str(raw.marriageDate, 20) } : {}),
    ...(str(raw.endDate, 20) ? { endDate: str(raw.endDate, 20) } : {}),
    label: str(raw.label, 200),
    notes: str(raw.notes, 4000),
  };
}

function readAnnotation(raw: Fields): Annotation | null {
  const id = idOf(raw.id);
  if (!id) return null;
  return {
    id,
    text: str(raw.text, 4000),
    x: Math.round(num(raw.x, 260)),
    y: Math.round(num(raw.y, 170)),
    width: clamp(num(raw.width, 320), 220, 460),
  };
}

function readHousehold(raw: Fields): Household | null {
  const id = idOf(raw.id);
  if (!id || (raw.kind !== undefined && raw.kind !== 'household')) return null;
  return {
    id,
    kind: 'household',
    label: str(raw.label, 200),
    x: Math.round(num(raw.x, 600)),
    y: Math.round(num(raw.y, 380)),
    width: Math.max(120, num(raw.width, 200)),
    height: Math.max(100, num(raw.height, 160)),
  };
}

function readEvent(raw: Fields): LifeEvent | null {
  const id = idOf(raw.id);
  if (!id) return null;
  return { id, year: str(raw.year, 12), label: str(raw.label, 300), notes: str(raw.notes, 2000) };
}

function readViewport(value: unknown) {
  const v = isObject(value) ? value : {};
  return { x: num(v.x, 0), y: num(v.y, 0), scale: num(v.scale, 1) > 0 ? num(v.scale, 1) : 1 };
}

const present = <T>(items: (T | null)[]): T[] => items.filter((item): item is T => item !== null);

/** Items of one list with the same id: the first wins, so a bulk paste cannot make one item two. */
const unique = <T extends { id: string }>(items: T[]): T[] => {
  const seen = new Set<string>();
  return items.filter((item) => (seen.has(item.id) ? false : (seen.add(item.id), true)));
};

export function readGenogramMap(value: unknown): GenogramMap {
  const raw = isObject(value) ? value : {};
  const people = unique(present(list(raw.people).map(readPerson)));
  const ids = new Set(people.map((p) => p.id));
  return {
    version: 1,
    people,
    relationships: unique(present(list(raw.relationships).map((r) => readRelationship(r, ids)))),
    annotations: unique(present(list(raw.annotations).map(readAnnotation))),
    households: unique(present(list(raw.households).map(readHousehold))),
    events: unique(present(list(raw.events).map(readEvent))),
    viewport: readViewport(raw.viewport),
  };
}

export function readEcomapMap(value: unknown): EcomapMap {
  const raw = isObject(value) ? value : {};
  const nodes = unique(
    present(
      list(raw.nodes).map((n): EcomapNode | null => {
        const id = idOf(n.id);
        if (!id) return null;
        return {
          id,
          label: str(n.label, 200),
          category: oneOf(n.category, Object.keys(ECOMAP_CATEGORIES), 'other'),
          kind: n.kind === 'center' ? 'center' : 'system',
          x: Math.round(num(n.x, 600)),
          y: Math.round(num(n.y, 380)),
          notes: str(n.notes, 4000),
        };
      }),
    ),
  );
  const ids = new Set(nodes.map((n) => n.id));
  const connections = present(
    list(raw.connections).map((c): EcomapConnection | null => {
      const id = idOf(c.id);
      const from = idOf(c.from);
      const to = idOf(c.to);
      if (!id || !from || !to || from === to || !ids.has(from) || !ids.has(to)) return null;
      return {
        id,
        from,
        to,
        quality: oneOf(c.quality, Object.keys(ECOMAP_QUALITIES), 'unknown'),
        flow: oneOf(c.flow, Object.keys(ECOMAP_FLOWS) as EcomapConnection['flow'][], 'bidirectional'),
        label: str(c.label, 200),
        notes: str(c.notes, 4000),
      };
    }),
  );
  return {
    version: 1,
    nodes,
    connections: unique(connections),
    annotations: unique(present(list(raw.annotations).map(readAnnotation))),
    viewport: readViewport(raw.viewport),
  };
}

export const emptyGenogram = (): GenogramMap => readGenogramMap({});
export const emptyEcomap = (): EcomapMap => readEcomapMap({});
