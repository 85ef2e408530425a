import type { GenogramMap, Person, Relationship } from './types';

/**
 * The family structure drawn under the emotional lines: each couple with the children both
 * partners are parents of (one branch), parent–child links drawn singly, and sibling brackets.
 */

export interface CoupleBranch {
  couple: Relationship;
  a: Person;
  b: Person;
  children: Person[];
}

export interface Structure {
  branches: CoupleBranch[];
  singles: { link: Relationship; parent: Person; child: Person }[];
  siblings: { link: Relationship; a: Person; b: Person }[];
  others: { link: Relationship; a: Person; b: Person }[];
}

export const isCouple = (r: Relationship) => r.type === 'partner' || r.type === 'former_partner';

export function familyStructure(map: GenogramMap): Structure {
  const byId = new Map(map.people.map((p) => [p.id, p]));
  const parentsOf = new Map<string, Set<string>>();
  for (const r of map.relationships) {
    if (r.type !== 'parent_child' || !byId.has(r.from) || !byId.has(r.to)) continue;
    const set = parentsOf.get(r.to) ?? new Set<string>();
    set.add(r.from);
    parentsOf.set(r.to, set);
  }
  const branches: CoupleBranch[] = [];
  const drawn = new Set<string>();
  for (const couple of map.relationships.filter(isCouple)) {
    const a = byId.get(couple.from);
    const b = byId.get(couple.to);
    if (!a || !b) continue;
    const children = map.people
      .filter((p) => {
        const parents = parentsOf.get(p.id);
        return parents?.has(a.id) && parents.has(b.id);
      })
      .sort((x, y) => x.x - y.x);
    branches.push({ couple, a, b, children });
    for (const r of map.relationships) {
      if (r.type === 'parent_child' && children.some((c) => c.id === r.to) && (r.from === a.id || r.from === b.id)) drawn.add(r.id);
    }
  }
  const singles: Structure['singles'] = [];
  const siblings: Structure['siblings'] = [];
  const others: Structure['others'] = [];
  for (const link of map.relationships) {
    if (isCouple(link) || drawn.has(link.id)) continue;
    const a = byId.get(link.from);
    const b = byId.get(link.to);
    if (!a || !b) continue;
    if (link.type === 'parent_child') singles.push({ link, parent: a, child: b });
    else if (link.type === 'sibling') siblings.push({ link, a, b });
    else others.push({ link, a, b });
  }
  return { branches, singles, siblings, others };
}
