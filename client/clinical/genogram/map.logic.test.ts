import { describe, expect, it } from 'vitest';
import { deleteItem } from './edits.logic';
import { newId, readEcomapMap, readGenogramMap } from './map.logic';
import { familyStructure } from './structure.logic';

const OLD_ID = 'person-1718000000000-a1b2c';

describe('reading a stored family map', () => {
  it.each([
    ['nothing at all', undefined, { people: 0, relationships: 0, events: 0 }],
    ['a map without lists', { version: 1 }, { people: 0, relationships: 0, events: 0 }],
    ['lists that are not lists', { people: 'Ana', relationships: {}, events: 3 }, { people: 0, relationships: 0, events: 0 }],
    [
      'items without ids, of unknown kinds, or pointing at nobody',
      {
        people: [{ id: OLD_ID, name: 'Ana' }, { name: 'no id' }, 'text', { id: 'p2' }],
        relationships: [
          { id: 'r1', from: OLD_ID, to: 'p2', type: 'partner' },
          { id: 'r2', from: OLD_ID, to: 'p2', type: 'cousin' },
          { id: 'r3', from: OLD_ID, to: 'gone', type: 'sibling' },
          { id: 'r4', from: OLD_ID, to: OLD_ID, type: 'emotional' },
        ],
        households: [{ id: 'h1', kind: 'garden' }],
      },
      { people: 2, relationships: 1, events: 0 },
    ],
  ])('reads %s', (_case, stored, counts) => {
    const map = readGenogramMap(stored);
    expect({ people: map.people.length, relationships: map.relationships.length, events: map.events.length }).toEqual(counts);
    expect(map.annotations).toEqual([]);
    expect(map.households).toEqual([]);
    expect(map.viewport).toEqual({ x: 0, y: 0, scale: 1 });
  });

  it('keeps old ids, defaults unknown values, drops unknown markers and ticks deceased from a death year', () => {
    const map = readGenogramMap({
      people: [{ id: OLD_ID, gender: 'robot', role: 'uncle', tags: ['depression', 'made-up', 'depression'], deathYear: '1999' }],
      relationships: [],
    });
    expect(map.people[0]).toMatchObject({
      id: OLD_ID,
      gender: 'unknown',
      role: 'other',
      tags: ['depression'],
      deathYear: 1999,
      deceased: true,
    });
  });

  it('gives couple lines their default status and new emotional lines the unknown quality', () => {
    const map = readGenogramMap({
      people: [{ id: 'a' }, { id: 'b' }],
      relationships: [
        { id: 'r1', from: 'a', to: 'b', type: 'partner' },
        { id: 'r2', from: 'a', to: 'b', type: 'former_partner', status: 'exploded' },
        { id: 'r3', from: 'a', to: 'b', type: 'emotional', quality: 'telepathic' },
      ],
    });
    expect(map.relationships.map((r) => [r.status, r.quality])).toEqual([
      ['married', 'plain'],
      ['divorced', 'plain'],
      [undefined, 'unknown'],
    ]);
  });

  it('keeps the first of two items pasted with the same id', () => {
    const map = readGenogramMap({
      people: [
        { id: 'x', name: 'first' },
        { id: 'x', name: 'second' },
      ],
    });
    expect(map.people.map((p) => p.name)).toEqual(['first']);
  });

  it('makes new ids that do not collide when many are made at once', () => {
    const ids = Array.from({ length: 5000 }, () => newId('person'));
    expect(new Set(ids).size).toBe(5000);
    expect(ids[0]).toMatch(/^person-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('reads an ecomap the same way: unknown categories become other, lines to missing nodes go', () => {
    const map = readEcomapMap({
      nodes: [
        { id: 'c', kind: 'center', category: 'client' },
        { id: 's', category: 'aliens' },
      ],
      connections: [
        { id: 'k1', from: 'c', to: 's', quality: 'great', flow: 'sideways' },
        { id: 'k2', from: 'c', to: 'nobody' },
      ],
    });
    expect(map.nodes.map((n) => n.category)).toEqual(['client', 'other']);
    expect(map.connections).toEqual([{ id: 'k1', from: 'c', to: 's', quality: 'unknown', flow: 'bidirectional', label: '', notes: '' }]);
  });
});

describe('the family structure', () => {
  const couple = (children: [string, string[]][]) =>
    readGenogramMap({
      people: [{ id: 'dad', x: 100 }, { id: 'mum', x: 300 }, ...children.map(([id], i) => ({ id, x: 100 + i * 100 }))],
      relationships: [
        { id: 'couple', from: 'dad', to: 'mum', type: 'partner' },
        ...children.flatMap(([id, parents]) => parents.map((p) => ({ id: `${p}-${id}`, from: p, to: id, type: 'parent_child' }))),
      ],
    });

  it('draws a child of both partners under the couple bar and a child of one partner with a single elbow', () => {
    const structure = familyStructure(
      couple([
        ['both', ['dad', 'mum']],
        ['hers', ['mum']],
      ]),
    );
    expect(structure.branches[0]?.children.map((c) => c.id)).toEqual(['both']);
    expect(structure.singles.map((s) => [s.parent.id, s.child.id])).toEqual([['mum', 'hers']]);
  });

  it('turns the children of a deleted couple line into single elbows, and deleting a person removes every line to them', () => {
    const map = couple([['kid', ['dad', 'mum']]]);
    expect(familyStructure(deleteItem(map, 'couple')).singles).toHaveLength(2);
    expect(deleteItem(map, 'mum').relationships.map((r) => r.id)).toEqual(['dad-kid']);
  });
});
