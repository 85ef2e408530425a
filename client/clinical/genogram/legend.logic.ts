import type { GenogramMap } from './types';
import { COUPLE_STATUSES, MARKER_BY_VALUE, QUALITY_LABELS, QUALITY_STYLE } from './vocab';

/** The legend lists what the map uses: its markers, couple statuses and line qualities. */
export function legendOf(map: GenogramMap): { color: string; label: string; dash?: string }[] {
  const markers = [...new Set(map.people.flatMap((p) => p.tags))]
    .map((tag) => MARKER_BY_VALUE.get(tag))
    .filter((m) => m !== undefined)
    .map((m) => ({ color: m.color, label: m.label }));
  const statuses = [...new Set(map.relationships.map((r) => r.status).filter((s): s is string => Boolean(s)))].map((s) => ({
    color: '#374151',
    label: COUPLE_STATUSES[s] ?? s,
    dash: s === 'partner' || s === 'engaged' ? '7 5' : '',
  }));
  const qualities = [...new Set(map.relationships.filter((r) => r.type === 'emotional').map((r) => r.quality))].map((q) => ({
    color: QUALITY_STYLE[q]?.color ?? '#374151',
    label: QUALITY_LABELS[q] ?? q,
    dash: QUALITY_STYLE[q]?.dash ?? '',
  }));
  return [...markers, ...statuses, ...qualities];
}
