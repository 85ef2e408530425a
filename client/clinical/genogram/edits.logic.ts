import { newId } from './map.logic';
import type { EcomapMap, EcomapNode, GenogramMap, Person, Relationship } from './types';
import { ECOMAP_CATEGORIES } from './vocab';

/** The editing tools of the family map and the ecomap, as pure steps from one map to the next. */

const person = (fields: Partial<Person> & Pick<Person, 'x' | 'y'>): Person => ({
  id: newId('person'),
  name: '',
  role: 'other',
  gender: 'unknown',
  age: null,
  birthYear: null,
  deathYear: null,
  deceased: false,
  lgbtq: false,
  tags: [],
  notes: '',
  ...fields,
});

const line = (type: Relationship['type'], from: string, to: string, extra: Partial<Relationship> = {}): Relationship => ({
  id: newId('relationship'),
  from,
  to,
  type,
  quality: type === 'emotional' ? 'unknown' : 'plain',
  ...(type === 'partner' ? { status: 'married' } : type === 'former_partner' ? { status: 'divorced' } : {}),
  label: '',
  notes: '',
  ...extra,
});

export function addPerson(map: GenogramMap, identified = false): { map: GenogramMap; id: string } {
  const n = map.people.length;
  const p = person({
    x: 420 + (n % 4) * 95,
    y: 260 + Math.floor(n / 4) * 105,
    ...(identified ? { role: 'client', tags: ['identified-client'] } : {}),
  });
  return { map: { ...map, people: [...map.people, p] }, id: p.id };
}

export function addParentCoupleWithChild(map: GenogramMap): { map: GenogramMap; id: string } {
  const n = map.people.length;
  const x0 = 430 + (n % 2) * 260;
  const y0 = 175 + Math.floor(n / 6) * 230;
  const father = person({ gender: 'male', role: 'father', x: x0 - 95, y: y0 });
  const mother = person({ gender: 'female', role: 'mother', x: x0 + 95, y: y0 });
  const child = person({ role: 'child', x: x0, y: y0 + 155 });
  return {
    map: {
      ...map,
      people: [...map.people, father, mother, child],
      relationships: [
        ...map.relationships,
        line('partner', father.id, mother.id),
        line('parent_child', father.id, child.id),
        line('parent_child', mother.id, child.id),
      ],
    },
    id: child.id,
  };
}

export function addParentsAbove(map: GenogramMap, childId: string): { map: GenogramMap; id: string } | null {
  const child = map.people.find((p) => p.id === childId);
  if (!child) return null;
  const father = person({ gender: 'male', role: 'father', x: child.x - 95, y: child.y - 155 });
  const mother = person({ gender: 'female', role: 'mother', x: child.x + 95, y: child.y - 155 });
  return {
    map: {
      ...map,
      people: [...map.people, father, mother],
      relationships: [
        ...map.relationships,
        line('partner', father.id, mother.id),
        line('parent_child', father.id, child.id),
        line('parent_child', mother.id, child.id),
      ],
    },
    id: father.id,
  };
}

export function addChildBelow(map: GenogramMap, parentId: string): { map: GenogramMap; id: string } | null {
  const parent = map.people.find((p) => p.id === parentId);
  if (!parent) return null;
  const child = person({ role: 'child', x: parent.x, y: parent.y + 155 });
  return {
    map: { ...map, people: [...map.people, child], relationships: [...map.relationships, line('parent_child', parent.id, child.id)] },
    id: child.id,
  };
}

/** "Add child to this couple": beside the couple's other children, linked to both partners. */
export function addChildToCouple(map: GenogramMap, coupleId: string, childCount: number): { map: GenogramMap; id: string } | null {
  const couple = map.relationships.find((r) => r.id === coupleId);
  const a = map.people.find((p) => p.id === couple?.from);
  const b = map.people.find((p) => p.id === couple?.to);
  if (!couple || !a || !b) return null;
  const child = person({ role: 'child', x: Math.round((a.x + b.x) / 2 + 70 * childCount), y: Math.max(a.y, b.y) + 155 });
  return {
    map: {
      ...map,
      people: [...map.people, child],
      relationships: [...map.relationships, line('parent_child', a.id, child.id), line('parent_child', b.id, child.id)],
    },
    id: child.id,
  };
}

export function connect(map: GenogramMap, from: string, to: string): { map: GenogramMap; id: string } | null {
  if (from === to) return null;
  const r = line('emotional', from, to);
  return { map: { ...map, relationships: [...map.relationships, r] }, id: r.id };
}

export function addNote(map: GenogramMap, text = 'Clinical note'): { map: GenogramMap; id: string } {
  const note = { id: newId('annotation'), text, x: 260, y: 170, width: 320 };
  return { map: { ...map, annotations: [...map.annotations, note] }, id: note.id };
}

export function addHousehold(map: GenogramMap, aroundId: string | null, label = 'Household'): { map: GenogramMap; id: string } {
  const around = map.people.find((p) => p.id === aroundId);
  const household = {
    id: newId('household'),
    kind: 'household' as const,
    label,
    x: around ? around.x - 150 : 600,
    y: around ? around.y - 110 : 380,
    width: 300,
    height: 220,
  };
  return { map: { ...map, households: [...map.households, household] }, id: household.id };
}

/** Deleting an item removes every relationship that touches it. */
export function deleteItem(map: GenogramMap, id: string): GenogramMap {
  return {
    ...map,
    people: map.people.filter((p) => p.id !== id),
    relationships: map.relationships.filter((r) => r.id !== id && r.from !== id && r.to !== id),
    annotations: map.annotations.filter((a) => a.id !== id),
    households: map.households.filter((h) => h.id !== id),
  };
}

/** A note's text wraps at this many characters a line (a longer word is cut). */
export const noteColumns = (width: number) => Math.max(18, Math.floor((width - 28) / 7.2));

export function wrapNote(text: string, width: number): string[] {
  const columns = noteColumns(width);
  const lines: string[] = [];
  for (const paragraph of text.split('\n')) {
    let current = '';
    for (const word of paragraph.split(/\s+/).filter(Boolean)) {
      let rest = word;
      while (rest.length > columns) {
        if (current) lines.push(current);
        current = '';
        lines.push(rest.slice(0, columns));
        rest = rest.slice(columns);
      }
      if (!current) current = rest;
      else if (current.length + 1 + rest.length <= columns) current += ` ${rest}`;
      else {
        lines.push(current);
        current = rest;
      }
    }
    lines.push(current);
  }
  return lines;
}

export const noteHeight = (lines: number) => Math.max(64, lines * 18 + 28);

// ---- Ecomap

export const ECOMAP_CENTER = { x: 600, y: 380 };

export function addCenter(map: EcomapMap, clientName: string): { map: EcomapMap; id: string } | null {
  if (map.nodes.some((n) => n.kind === 'center')) return null;
  const node: EcomapNode = {
    id: newId('node'),
    label: clientName || 'Client / family',
    category: 'client',
    kind: 'center',
    ...ECOMAP_CENTER,
    notes: '',
  };
  return { map: { ...map, nodes: [...map.nodes, node] }, id: node.id };
}

/** A system at n × 53° on the ellipse around the centre (n: the nodes already there). */
export function systemPosition(n: number): { x: number; y: number } {
  const angle = ((n * 53) % 360) * (Math.PI / 180);
  return { x: Math.round(ECOMAP_CENTER.x + 280 * Math.cos(angle)), y: Math.round(ECOMAP_CENTER.y + 220 * Math.sin(angle)) };
}

export function addSystem(map: EcomapMap, category: 'support' | 'risk' | 'service' | 'family'): { map: EcomapMap; id: string } {
  const node: EcomapNode = {
    id: newId('node'),
    label: ECOMAP_CATEGORIES[category]?.label ?? category,
    category,
    kind: 'system',
    ...systemPosition(map.nodes.length),
    notes: '',
  };
  return { map: { ...map, nodes: [...map.nodes, node] }, id: node.id };
}

export function connectNodes(map: EcomapMap, from: string, to: string): { map: EcomapMap; id: string } | null {
  if (from === to) return null;
  const connection = { id: newId('connection'), from, to, quality: 'unknown', flow: 'bidirectional' as const, label: '', notes: '' };
  return { map: { ...map, connections: [...map.connections, connection] }, id: connection.id };
}

export function deleteEcomapItem(map: EcomapMap, id: string): EcomapMap {
  return {
    ...map,
    nodes: map.nodes.filter((n) => n.id !== id),
    connections: map.connections.filter((c) => c.id !== id && c.from !== id && c.to !== id),
    annotations: map.annotations.filter((a) => a.id !== id),
  };
}
