import dagre from '@dagrejs/dagre';
import { isCouple } from './structure.logic';
import type { GenogramMap } from './types';

/**
 * The automatic arrangement of a family map. The layered layout engine ranks the family (each
 * couple meets in a union node its children hang from) and orders each row to keep lines from
 * crossing; on top of its ranks, partners sit side by side, each generation in its own row, and
 * children are centred under their parents' relationship line.
 */

export const ROW_HEIGHT = 155;
export const SPACING = 110;
const TOP = 120;
const LEFT = 120;

export function autoArrange(map: GenogramMap): GenogramMap {
  if (map.people.length === 0) return map;
  const ids = new Set(map.people.map((p) => p.id));
  const couples = map.relationships.filter((r) => isCouple(r) && ids.has(r.from) && ids.has(r.to));
  const parentLinks = map.relationships.filter((r) => r.type === 'parent_child' && ids.has(r.from) && ids.has(r.to));

  const g = new dagre.graphlib.Graph();
  g.setGraph({ rankdir: 'TB', nodesep: 40, ranksep: 40 });
  g.setDefaultEdgeLabel(() => ({}));
  for (const p of map.people) g.setNode(p.id, { width: 60, height: 60 });
  const unionOf = new Map<string, string>();
  for (const c of couples) {
    const union = `union:${c.id}`;
    g.setNode(union, { width: 1, height: 1 });
    g.setEdge(c.from, union, { minlen: 1, weight: 4 });
    g.setEdge(c.to, union, { minlen: 1, weight: 4 });
    unionOf.set([c.from, c.to].sort().join('|'), union);
  }
  const parentsOf = new Map<string, string[]>();
  for (const r of parentLinks) parentsOf.set(r.to, [...(parentsOf.get(r.to) ?? []), r.from]);
  for (const [child, parents] of parentsOf) {
    let linked = false;
    for (let i = 0; i < parents.length && !linked; i += 1) {
      for (let j = i + 1; j < parents.length && !linked; j += 1) {
        const union = unionOf.get([parents[i], parents[j]].sort().join('|'));
        if (union) {
          g.setEdge(union, child, { minlen: 1, weight: 2 });
          linked = true;
        }
      }
    }
    if (!linked) for (const parent of parents) g.setEdge(parent, child, { minlen: 2, weight: 1 });
  }
  dagre.layout(g);

  // Generations from the engine's rows, then held to two rules: partners share a row, and a
  // child's row is below each parent's.
  const rows = [...new Set(map.people.map((p) => g.node(p.id).y))].sort((a, b) => a - b);
  const gen = new Map(map.people.map((p) => [p.id, rows.indexOf(g.node(p.id).y)]));
  for (let pass = 0; pass < map.people.length + 2; pass += 1) {
    let moved = false;
    for (const c of couples) {
      const level = Math.max(gen.get(c.from) ?? 0, gen.get(c.to) ?? 0);
      for (const id of [c.from, c.to]) {
        if (gen.get(id) !== level) {
          gen.set(id, level);
          moved = true;
        }
      }
    }
    for (const r of parentLinks) {
      const below = (gen.get(r.from) ?? 0) + 1;
      if ((gen.get(r.to) ?? 0) < below) {
        gen.set(r.to, below);
        moved = true;
      }
    }
    if (!moved) break;
  }
  const levels = [...new Set(gen.values())].sort((a, b) => a - b);

  const x = new Map<string, number>();
  const order = (id: string) => g.node(id).x;
  const partnersOf = new Map<string, string[]>();
  for (const c of couples) {
    partnersOf.set(c.from, [...(partnersOf.get(c.from) ?? []), c.to]);
    partnersOf.set(c.to, [...(partnersOf.get(c.to) ?? []), c.from]);
  }

  levels.forEach((level) => {
    const row = map.people.filter((p) => gen.get(p.id) === level).map((p) => p.id);
    // Where each person wants to be: under their parents' line when those are placed, else the engine's order.
    const wanted = (id: string): number => {
      const parents = (parentsOf.get(id) ?? []).filter((p) => x.has(p));
      if (parents.length === 0) return order(id);
      return parents.reduce((sum, p) => sum + (x.get(p) ?? 0), 0) / parents.length;
    };
    // Partners form chains (a remarriage puts one person between two partners); each chain is one unit.
    const seen = new Set<string>();
    const units: string[][] = [];
    for (const id of [...row].sort((a, b) => wanted(a) - wanted(b) || order(a) - order(b))) {
      if (seen.has(id)) continue;
      const chain: string[] = [];
      const stack = [id];
      while (stack.length) {
        const next = stack.pop() as string;
        if (seen.has(next) || gen.get(next) !== level) continue;
        seen.add(next);
        chain.push(next);
        for (const partner of partnersOf.get(next) ?? []) stack.push(partner);
      }
      // A chain is laid out end to end: start from a person with one partner, walk along.
      const ends = chain.filter((p) => (partnersOf.get(p) ?? []).filter((q) => chain.includes(q)).length <= 1);
      const path: string[] = [];
      let at: string | undefined = ends.sort((a, b) => order(a) - order(b))[0] ?? chain[0];
      while (at && !path.includes(at)) {
        path.push(at);
        at = (partnersOf.get(at) ?? []).filter((q) => chain.includes(q) && !path.includes(q)).sort((a, b) => order(a) - order(b))[0];
      }
      for (const p of chain) if (!path.includes(p)) path.push(p);
      units.push(path);
    }
    // Each unit centred where its members want to be, then pushed right until nothing overlaps.
    const placed: { unit: string[]; start: number }[] = units
      .map((unit) => ({ unit, start: unit.reduce((s, id) => s + wanted(id), 0) / unit.length - ((unit.length - 1) * SPACING) / 2 }))
      .sort((a, b) => a.start - b.start);
    let edge = -Infinity;
    for (const item of placed) {
      item.start = Math.max(item.start, edge);
      edge = item.start + item.unit.length * SPACING;
    }
    const shift = LEFT - Math.min(...placed.map((p) => p.start), LEFT);
    for (const item of placed) item.unit.forEach((id, i) => x.set(id, item.start + shift + i * SPACING));
  });

  // Rows placed later may have been pushed right; the whole drawing starts at the left margin.
  const minX = Math.min(...x.values());
  return {
    ...map,
    people: map.people.map((p) => ({
      ...p,
      x: Math.round((x.get(p.id) ?? p.x) - minX + LEFT),
      y: TOP + levels.indexOf(gen.get(p.id) ?? 0) * ROW_HEIGHT,
    })),
  };
}
