import type { ReactNode } from 'react';
import { reachOf } from './symbols';
import type { Structure } from './structure.logic';
import type { Person, Relationship } from './types';
import { QUALITY_STYLE } from './vocab';

/** The lines of the family map: couple bars with their children, single links, sibling brackets, emotional lines. */

const INK = '#374151';
const hasYears = (p: Person) => (p.age !== null && p.age !== undefined) || (p.birthYear !== null && p.birthYear !== undefined);
const bottom = (p: Person) => p.y + reachOf(p);
const top = (p: Person) => p.y - reachOf(p);
const year = (value: string | undefined) => (value ? (/\d{4}/.exec(value)?.[0] ?? value) : '');

export function barY(a: Person, b: Person): number {
  return Math.max(bottom(a), bottom(b)) + (hasYears(a) || hasYears(b) ? 64 : 44);
}

interface Hit {
  id: string;
  selected: boolean;
  onSelect(id: string): void;
}

/** A wide invisible stroke along a line, so a thin line is easy to click. */
const hitArea = (d: string, { id, onSelect }: Hit) => (
  <path
    d={d}
    stroke="transparent"
    strokeWidth={12}
    fill="none"
    style={{ cursor: 'pointer' }}
    onPointerDown={(e) => (e.stopPropagation(), onSelect(id))}
  />
);

export function CoupleBranch({ branch, hit }: { branch: Structure['branches'][number]; hit: Hit }) {
  const { couple, a, b, children } = branch;
  const [left, right] = a.x <= b.x ? [a, b] : [b, a];
  const y = barY(a, b);
  const status = couple.status ?? (couple.type === 'partner' ? 'married' : 'divorced');
  const dashed = status === 'partner' || status === 'engaged';
  const bar = `M ${left.x} ${bottom(left)} V ${y} H ${right.x} V ${bottom(right)}`;
  const mid = (left.x + right.x) / 2;
  const slashes = status === 'separated' || status === 'reunited' ? [0] : status === 'divorced' || status === 'remarried' ? [-9, 9] : [];
  const married = year(couple.marriageDate);
  const ended = year(couple.endDate);
  const stroke = hit.selected ? 'var(--mantine-primary-color-filled)' : INK;
  const kidsTop = children.length ? Math.min(...children.map(top)) - 28 : 0;
  return (
    <g data-relationship={couple.id}>
      <path d={bar} fill="none" stroke={stroke} strokeWidth={2} strokeDasharray={dashed ? '7 5' : undefined} />
      {status === 'committed' && <path d={`M ${left.x} ${y + 4} H ${right.x}`} stroke={stroke} strokeWidth={1.5} strokeDasharray="7 5" />}
      {slashes.map((dx) => (
        <g key={dx}>
          <path d={`M ${mid + dx - 5} ${y + 9} L ${mid + dx + 5} ${y - 9}`} stroke="#dc2626" strokeWidth={2} />
          {(status === 'reunited' || status === 'remarried') && (
            <path d={`M ${mid + dx - 5} ${y - 9} L ${mid + dx + 5} ${y + 9}`} stroke="#16a34a" strokeWidth={2} />
          )}
        </g>
      ))}
      {(married || ended) && (
        <text x={mid} y={y - 8} textAnchor="middle" fontSize={11} fill="#4b5563">
          {[married && `m. ${married}`, ended && `${status === 'divorced' ? 'd.' : 's.'} ${ended}`].filter(Boolean).join('  ')}
        </text>
      )}
      {couple.label && (
        <text x={mid} y={y + 16} textAnchor="middle" fontSize={11} fill="#4b5563">
          {couple.label}
        </text>
      )}
      {children.length > 0 && (
        <path
          d={[
            `M ${mid} ${y} V ${kidsTop}`,
            `M ${Math.min(mid, ...children.map((c) => c.x))} ${kidsTop} H ${Math.max(mid, ...children.map((c) => c.x))}`,
            ...children.map((c) => `M ${c.x} ${kidsTop} V ${top(c)}`),
          ].join(' ')}
          fill="none"
          stroke={INK}
          strokeWidth={2}
        />
      )}
      {hitArea(bar, hit)}
    </g>
  );
}

export function SingleLink({ parent, child, hit }: { parent: Person; child: Person; hit: Hit }) {
  const half = (bottom(parent) + top(child)) / 2;
  const d = `M ${parent.x} ${bottom(parent)} V ${half} H ${child.x} V ${top(child)}`;
  return (
    <g>
      <path d={d} fill="none" stroke={hit.selected ? 'var(--mantine-primary-color-filled)' : INK} strokeWidth={2} />
      {hitArea(d, hit)}
    </g>
  );
}

export function SiblingBracket({ a, b, label, hit }: { a: Person; b: Person; label: string; hit: Hit }) {
  const y = Math.min(top(a), top(b)) - 24;
  const d = `M ${a.x} ${top(a)} V ${y} H ${b.x} V ${top(b)}`;
  return (
    <g>
      <path d={d} fill="none" stroke={hit.selected ? 'var(--mantine-primary-color-filled)' : INK} strokeWidth={1.6} />
      {label && (
        <text x={(a.x + b.x) / 2} y={y - 5} textAnchor="middle" fontSize={11} fill="#4b5563">
          {label}
        </text>
      )}
      {hitArea(d, hit)}
    </g>
  );
}

type Pattern =
  | 'single'
  | 'double'
  | 'triple'
  | 'dotted'
  | 'zigzag'
  | 'zigzag2'
  | 'zigzag3'
  | 'cutoff'
  | 'repaired'
  | 'openZig'
  | 'filledZig'
  | 'sexual'
  | 'caretaker'
  | 'arrow'
  | 'zigArrow';

const PATTERNS: Record<string, Pattern> = {
  plain: 'single',
  close: 'double',
  very_close: 'double',
  fused: 'triple',
  distant: 'dotted',
  indifferent: 'dotted',
  never_met: 'dotted',
  conflict: 'zigzag',
  discord: 'zigzag',
  hostile: 'zigzag',
  close_hostile: 'zigzag2',
  fused_hostile: 'zigzag3',
  cutoff: 'cutoff',
  cutoff_repaired: 'repaired',
  emotional_abuse: 'openZig',
  physical_abuse: 'filledZig',
  abusive: 'filledZig',
  violence: 'filledZig',
  close_violence: 'filledZig',
  distant_violence: 'filledZig',
  fused_violence: 'filledZig',
  sexual_abuse: 'sexual',
  caretaker: 'caretaker',
  focused_on: 'arrow',
  focused_negative: 'zigArrow',
};

export const patternOf = (quality: string): Pattern | null => PATTERNS[quality] ?? null;

function zigzag(x1: number, y1: number, x2: number, y2: number): string {
  const length = Math.hypot(x2 - x1, y2 - y1);
  const count = Math.max(4, Math.round(length / 13));
  const ux = (x2 - x1) / length;
  const uy = (y2 - y1) / length;
  const points = [`M ${x1} ${y1}`];
  for (let i = 1; i < count; i += 1) {
    const t = (i / count) * length;
    const side = i % 2 ? 6 : -6;
    points.push(`L ${x1 + ux * t - uy * side} ${y1 + uy * t + ux * side}`);
  }
  points.push(`L ${x2} ${y2}`);
  return points.join(' ');
}

function head(x: number, y: number, ux: number, uy: number, filled: boolean, color: string): ReactNode {
  const back = 12;
  const wide = 6;
  const d = `M ${x - ux * back - uy * wide} ${y - uy * back + ux * wide} L ${x} ${y} L ${x - ux * back + uy * wide} ${y - uy * back - ux * wide}${filled ? ' Z' : ''}`;
  return <path d={d} fill={filled ? color : 'none'} stroke={color} strokeWidth={2} />;
}

export function EmotionalLine({ link, a, b, hit }: { link: Relationship; a: Person; b: Person; hit: Hit }) {
  const length = Math.hypot(b.x - a.x, b.y - a.y) || 1;
  const ux = (b.x - a.x) / length;
  const uy = (b.y - a.y) / length;
  const nx = -uy;
  const ny = ux;
  const ra = reachOf(a) + 9;
  const rb = reachOf(b) + 9;
  const x1 = a.x + ux * ra;
  const y1 = a.y + uy * ra;
  const x2 = b.x - ux * rb;
  const y2 = b.y - uy * rb;
  const pattern = patternOf(link.quality);
  const own = QUALITY_STYLE[link.quality];
  const color = hit.selected ? 'var(--mantine-primary-color-filled)' : pattern ? INK : (own?.color ?? INK);
  const straight = (offset = 0) => `M ${x1 + nx * offset} ${y1 + ny * offset} L ${x2 + nx * offset} ${y2 + ny * offset}`;
  const parts: ReactNode[] = [];
  const add = (d: string, extra: Record<string, unknown> = {}) =>
    parts.push(<path key={parts.length} d={d} fill="none" stroke={color} strokeWidth={2} {...extra} />);
  const mx = (x1 + x2) / 2;
  const my = (y1 + y2) / 2;
  switch (pattern) {
    case 'double':
      add(straight(-2));
      add(straight(2));
      break;
    case 'triple':
      [-4, 0, 4].forEach((o) => add(straight(o)));
      break;
    case 'dotted':
      add(straight(), { strokeDasharray: '2 6' });
      break;
    case 'zigzag':
    case 'openZig':
    case 'filledZig':
    case 'zigArrow':
      add(zigzag(x1, y1, x2, y2));
      break;
    case 'zigzag2':
    case 'zigzag3':
      (pattern === 'zigzag2' ? [-2, 2] : [-4, 0, 4]).forEach((o) => add(straight(o), { stroke: '#2563eb', strokeWidth: 1.4 }));
      add(zigzag(x1, y1, x2, y2));
      break;
    case 'sexual':
      [-4, 4].forEach((o) => add(straight(o), { strokeWidth: 1 }));
      add(zigzag(x1, y1, x2, y2));
      break;
    case 'cutoff':
    case 'repaired':
      add(straight());
      [-7, 7].forEach((o) => add(`M ${mx + ux * o - nx * 9} ${my + uy * o - ny * 9} L ${mx + ux * o + nx * 9} ${my + uy * o + ny * 9}`));
      break;
    default:
      add(straight(), {
        strokeDasharray: pattern ? undefined : (own?.dash ?? (link.type === 'former_partner' ? '9 5' : undefined)),
      });
  }
  if (pattern === 'repaired') parts.push(<circle key="repair" cx={mx} cy={my} r={4} fill="#fff" stroke={color} strokeWidth={1.5} />);
  if (pattern === 'openZig') parts.push(<g key="h">{head(x2, y2, ux, uy, false, color)}</g>);
  if (pattern === 'filledZig' || pattern === 'sexual') parts.push(<g key="h">{head(x2, y2, ux, uy, true, color)}</g>);
  if (pattern === 'arrow' || pattern === 'zigArrow') parts.push(<g key="h">{head(x2, y2, ux, uy, true, color)}</g>);
  if (pattern === 'caretaker') {
    parts.push(<g key="h1">{head(x2, y2, ux, uy, true, color)}</g>);
    parts.push(<g key="h2">{head(x1, y1, -ux, -uy, true, color)}</g>);
  }
  return (
    <g data-relationship={link.id}>
      {parts}
      {link.label && (
        <text x={mx} y={my - 8} textAnchor="middle" fontSize={11} fill="#4b5563" paintOrder="stroke" stroke="#fff" strokeWidth={3}>
          {link.label}
        </text>
      )}
      {hitArea(straight(), hit)}
    </g>
  );
}
