import type { Person } from './types';
import { MARKER_BY_VALUE } from './vocab';

/** A person's symbol as the standard notation draws it, with this system's clinical markers. */

const ILLNESS = new Set([
  'physical-illness',
  'serious-illness-substance',
  'chronic-illness',
  'medical',
  'cancer',
  'heart-disease',
  'hypertension',
  'hiv-aids',
  'std',
  'hepatitis',
  'diabetes',
  'arthritis',
  'alzheimers',
  'obesity',
  'mental-health',
  'depression',
  'anxiety',
  'autism',
  'neurodevelopmental',
]);
const ADDICTION = new Set(['substance-use', 'alcohol-use', 'gambling']);
const RECOVERY = new Set(['recovery-substance', 'recovery-illness']);

export const isIdentified = (p: Person) => p.tags.includes('identified-client');
export const radiusOf = (p: Person) => (isIdentified(p) ? 26 : 23);
/** How far the symbol reaches from its centre (diamonds reach 4 further). */
export const reachOf = (p: Person) => radiusOf(p) + (p.gender === 'unknown' || p.gender === 'nonbinary' ? 4 : 0);

export function fillOf(p: Person): string {
  const first = p.tags.find((t) => t !== 'identified-client') ?? p.tags[0];
  const marker = first ? MARKER_BY_VALUE.get(first) : undefined;
  if (marker && first !== 'identified-client') return marker.fill;
  if (marker) return marker.fill;
  return isIdentified(p) ? '#fef3c7' : '#ffffff';
}

export interface Shading {
  left: boolean;
  lower: 'fill' | 'hatch' | null;
  recovery: boolean;
}

export function shadingOf(tags: readonly string[]): Shading {
  return {
    left: tags.some((t) => ILLNESS.has(t)),
    lower: tags.some((t) => ADDICTION.has(t)) ? 'fill' : tags.includes('suspected-substance') ? 'hatch' : null,
    recovery: tags.some((t) => RECOVERY.has(t)),
  };
}

function outlinePath(p: Person, r: number): string {
  if (p.tags.includes('pregnancy')) return `M 0 ${-r} L ${r} ${r * 0.8} L ${-r} ${r * 0.8} Z`;
  if (p.gender === 'male')
    return `M ${-r + 2} ${-r} H ${r - 2} Q ${r} ${-r} ${r} ${-r + 2} V ${r - 2} Q ${r} ${r} ${r - 2} ${r} H ${-r + 2} Q ${-r} ${r} ${-r} ${r - 2} V ${-r + 2} Q ${-r} ${-r} ${-r + 2} ${-r} Z`;
  if (p.gender === 'female') return `M ${-r} 0 A ${r} ${r} 0 1 0 ${r} 0 A ${r} ${r} 0 1 0 ${-r} 0 Z`;
  const d = r + 4;
  return `M 0 ${-d} L ${d} 0 L 0 ${d} L ${-d} 0 Z`;
}

export function PersonSymbol({
  person,
  selected,
  label,
}: {
  person: Person;
  selected: boolean;
  label: { unnamed: string; adopted: string; foster: string };
}) {
  const r = radiusOf(person);
  const reach = reachOf(person);
  const clipId = `clip-${person.id}`;
  const name = person.name.trim() || label.unnamed;
  const years =
    person.birthYear || person.deathYear || person.deceased
      ? `${person.birthYear ?? '?'}${person.deceased || person.deathYear ? ` – ${person.deathYear ?? '?'}` : ''}`
      : '';
  const texts = (
    <>
      <text y={r + 18} textAnchor="middle" fontSize={13} fontWeight={600} fill="#111827">
        {name}
      </text>
      {years && (
        <text y={r + 33} textAnchor="middle" fontSize={11} fill="#4b5563">
          {years}
        </text>
      )}
      {(person.tags.includes('adopted-child') || person.tags.includes('foster-child')) && (
        <text y={r + (years ? 47 : 33)} textAnchor="middle" fontSize={11} fontStyle="italic" fill="#0f766e">
          {person.tags.includes('adopted-child') ? label.adopted : label.foster}
        </text>
      )}
    </>
  );
  if (person.tags.includes('miscarriage') || person.tags.includes('abortion')) {
    const miscarriage = person.tags.includes('miscarriage');
    return (
      <g transform={`translate(${person.x} ${person.y})`} data-person={person.id}>
        {miscarriage ? <circle r={7} fill="#9ca3af" /> : <path d="M -7 -7 L 7 7 M 7 -7 L -7 7" stroke="#374151" strokeWidth={2} />}
        <text y={22} textAnchor="middle" fontSize={11} fill="#4b5563">
          {MARKER_BY_VALUE.get(miscarriage ? 'miscarriage' : 'abortion')?.label}
        </text>
        {selected && (
          <rect
            data-selection
            x={-14}
            y={-14}
            width={28}
            height={28}
            fill="none"
            stroke="var(--mantine-primary-color-filled)"
            strokeDasharray="4 3"
          />
        )}
      </g>
    );
  }
  const shape = outlinePath(person, r);
  const shade = shadingOf(person.tags);
  const lowerTop = person.tags.includes('pregnancy') ? 0 : 0;
  return (
    <g transform={`translate(${person.x} ${person.y})`} data-person={person.id}>
      <defs>
        <clipPath id={clipId}>
          <path d={shape} />
        </clipPath>
        {shade.lower === 'hatch' && (
          <pattern id={`hatch-${person.id}`} width={6} height={6} patternUnits="userSpaceOnUse" patternTransform="rotate(45)">
            <line x1={0} y1={0} x2={0} y2={6} stroke="#9ca3af" strokeWidth={2} />
          </pattern>
        )}
      </defs>
      <path d={shape} fill={fillOf(person)} />
      <g clipPath={`url(#${clipId})`}>
        {shade.left && <rect x={-reach} y={-reach} width={reach} height={reach * 2} fill="#9ca3af" opacity={0.55} />}
        {shade.lower === 'fill' && <rect x={-reach} y={lowerTop} width={reach * 2} height={reach} fill="#9ca3af" opacity={0.55} />}
        {shade.lower === 'hatch' && <rect x={-reach} y={lowerTop} width={reach * 2} height={reach} fill={`url(#hatch-${person.id})`} />}
        {shade.recovery && <line x1={-reach} x2={reach} y1={reach / 2} y2={reach / 2} stroke="#16a34a" strokeWidth={3} />}
      </g>
      <path
        d={shape}
        fill="none"
        stroke={isIdentified(person) ? '#f59e0b' : '#374151'}
        strokeWidth={isIdentified(person) ? 2.6 : 2}
        strokeDasharray={person.gender === 'unknown' && !person.tags.includes('pregnancy') ? '5 4' : undefined}
      />
      {person.trans === 'man' && <circle r={r + 5} fill="none" stroke="#374151" strokeWidth={1.5} />}
      {person.trans === 'woman' && (
        <rect x={-r - 5} y={-r - 5} width={(r + 5) * 2} height={(r + 5) * 2} fill="none" stroke="#374151" strokeWidth={1.5} />
      )}
      {person.lgbtq && <path d="M 0 -9 L 8 6 L -8 6 Z" fill="none" stroke="#374151" strokeWidth={1.5} />}
      {person.deceased && (
        <path
          d={`M ${-reach - 3} ${-reach - 3} L ${reach + 3} ${reach + 3} M ${reach + 3} ${-reach - 3} L ${-reach - 3} ${reach + 3}`}
          stroke="#dc2626"
          strokeWidth={2.4}
        />
      )}
      {person.age !== null && person.age !== undefined && (
        <text y={5} textAnchor="middle" fontSize={14} fontWeight={700} fill="#111827">
          {person.age}
        </text>
      )}
      {person.tags
        .filter((t) => MARKER_BY_VALUE.has(t))
        .slice(0, 5)
        .map((t, i) => (
          <rect key={t} x={-reach + i * 11} y={-reach - 14} width={8} height={8} rx={1.5} fill={MARKER_BY_VALUE.get(t)?.color} />
        ))}
      {texts}
      {selected && (
        <rect
          data-selection
          x={-reach - 8}
          y={-reach - 18}
          width={(reach + 8) * 2}
          height={reach * 2 + 26}
          fill="none"
          stroke="var(--mantine-primary-color-filled)"
          strokeDasharray="5 4"
          strokeWidth={1.5}
        />
      )}
    </g>
  );
}
