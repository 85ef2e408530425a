import { describe, expect, it } from 'vitest';
import { autoArrange, SPACING } from './layout.logic';
import { readGenogramMap } from './map.logic';
import type { GenogramMap } from './types';

type Spec = { people: string[]; couples: [string, string][]; children: [string, string[]][]; siblings?: [string, string][] };

function build({ people, couples, children, siblings = [] }: Spec): GenogramMap {
  return readGenogramMap({
    // Everyone starts on one spot: the arrangement owes nothing to where people were.
    people: people.map((id) => ({ id, x: 600, y: 380 })),
    relationships: [
      ...couples.map(([a, b]) => ({ id: `c-${a}-${b}`, from: a, to: b, type: 'partner' })),
      ...children.flatMap(([kid, parents]) => parents.map((p) => ({ id: `p-${p}-${kid}`, from: p, to: kid, type: 'parent_child' }))),
      ...siblings.map(([a, b]) => ({ id: `s-${a}-${b}`, from: a, to: b, type: 'sibling' })),
    ],
  });
}

const FAMILIES: [string, Spec][] = [
  [
    'three generations',
    {
      people: ['gf', 'gm', 'dad', 'mum', 'me', 'sis'],
      couples: [
        ['gf', 'gm'],
        ['dad', 'mum'],
      ],
      children: [
        ['dad', ['gf', 'gm']],
        ['me', ['dad', 'mum']],
        ['sis', ['dad', 'mum']],
      ],
    },
  ],
  [
    'a remarriage with a half-sibling',
    {
      people: ['dad', 'mum', 'step', 'me', 'bro', 'half'],
      couples: [
        ['dad', 'mum'],
        ['step', 'mum'],
      ],
      children: [
        ['me', ['dad', 'mum']],
        ['bro', ['dad', 'mum']],
        ['half', ['step', 'mum']],
      ],
    },
  ],
  [
    'twins and an adopted child on both sides of the family',
    {
      people: ['gf', 'gm', 'me', 'aunt', 'wife', 'wgf', 'wgm', 'twinA', 'twinB', 'adopted'],
      couples: [
        ['gf', 'gm'],
        ['me', 'wife'],
        ['wgf', 'wgm'],
      ],
      children: [
        ['me', ['gf', 'gm']],
        ['aunt', ['gf', 'gm']],
        ['wife', ['wgf', 'wgm']],
        ['twinA', ['me', 'wife']],
        ['twinB', ['me', 'wife']],
        ['adopted', ['me', 'wife']],
      ],
      siblings: [['twinA', 'twinB']],
    },
  ],
  [
    'a single parent',
    {
      people: ['mum', 'kid1', 'kid2'],
      couples: [],
      children: [
        ['kid1', ['mum']],
        ['kid2', ['mum']],
      ],
    },
  ],
];

describe('the automatic arrangement', () => {
  it.each(FAMILIES)('%s: rows by generation, partners side by side, children under their parents, nobody overlapping', (_name, spec) => {
    const map = autoArrange(build(spec));
    const at = new Map(map.people.map((p) => [p.id, p]));
    const pos = (id: string) => at.get(id) as { x: number; y: number };
    // Nobody overlaps: people in one row stay a full step apart.
    for (const a of map.people) {
      for (const b of map.people) {
        if (a.id < b.id && a.y === b.y) expect(Math.abs(a.x - b.x)).toBeGreaterThanOrEqual(SPACING - 1);
      }
    }
    for (const [a, b] of spec.couples) {
      expect(pos(a).y).toBe(pos(b).y);
      expect(Math.abs(pos(a).x - pos(b).x)).toBeLessThanOrEqual(SPACING + 1);
    }
    for (const [kid, parents] of spec.children) for (const p of parents) expect(pos(kid).y).toBeGreaterThan(pos(p).y);
    // Each couple's children spread across the line down from the middle of the couple.
    for (const [a, b] of spec.couples) {
      const kids = spec.children.filter(([, parents]) => parents.includes(a) && parents.includes(b)).map(([kid]) => pos(kid).x);
      if (kids.length === 0) continue;
      const middle = (pos(a).x + pos(b).x) / 2;
      expect(middle).toBeGreaterThanOrEqual(Math.min(...kids) - SPACING);
      expect(middle).toBeLessThanOrEqual(Math.max(...kids) + SPACING);
    }
  });

  it('orders the generations top to bottom', () => {
    const map = autoArrange(build(FAMILIES[0]?.[1] as Spec));
    const y = (id: string) => map.people.find((p) => p.id === id)?.y ?? NaN;
    expect(y('gf')).toBeLessThan(y('dad'));
    expect(y('dad')).toBeLessThan(y('me'));
    expect(y('me')).toBe(y('sis'));
  });
});
