import { instrumentById, INSTRUMENTS, maxScore, severityFor } from '../assessments/scoring.js';
import { writtenDay } from '../shared/clinicianDay.js';
import {
  type DraftFields,
  type DraftSections,
  FIELD_KEYS,
  type FoundScore,
  MAX_FIELD,
  SECTION_KEYS,
} from './shapes.js';

/** Scores found in a record's text, and a model's answer held to the draft's shape. */

/** Instruments the record may name that this system does not score; listed, never imported. */
const OTHER_INSTRUMENTS = ['BDI-II', 'BAI', 'EPDS', 'DAST-10', 'DASS-21', 'K10', 'MoCA', 'MMSE', 'CAGE', 'ORS', 'SRS'];

interface InstrumentPattern {
  pattern: RegExp;
  id: string | null;
  name: string;
}

/** "PHQ-9", "PHQ 9" and "PHQ9" all name the same instrument. */
const alias = (name: string) => name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/\\?-|\s+/g, '[-\\s]?');

export const INSTRUMENT_PATTERNS: InstrumentPattern[] = [
  ...INSTRUMENTS.filter((instrument) => instrument.id !== 'lap-md').map((instrument) => ({
    pattern: new RegExp(
      `(?<![A-Za-z0-9])(?:${[instrument.name, instrument.id].map(alias).join('|')})(?![A-Za-z0-9])`,
      'gi',
    ),
    id: instrument.id,
    name: instrument.name,
  })),
  ...OTHER_INSTRUMENTS.map((name) => ({
    pattern: new RegExp(`(?<![A-Za-z0-9])${alias(name)}(?![A-Za-z0-9])`, 'gi'),
    id: null,
    name,
  })),
];

export const clean = (value: string) => value.replace(/\s+/g, ' ').trim();

function isoDate(year: number, month: number, day: number): string | null {
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/** The first calendar date written in the text (ISO, or US month/day/year), else null. */
export function firstDate(text: string): string | null {
  const iso = /(?<!\d)(\d{4})-(\d{2})-(\d{2})(?!\d)/.exec(text);
  if (iso) return isoDate(Number(iso[1]), Number(iso[2]), Number(iso[3]));
  const us = /(?<!\d)(\d{1,2})\/(\d{1,2})\/(\d{4}|\d{2})(?!\d)/.exec(text);
  if (!us) return null;
  const year = Number(us[3]) < 100 ? 2000 + Number(us[3]) : Number(us[3]);
  return isoDate(year, Number(us[1]), Number(us[2]));
}

/** Checks one score against the instrument library; the library, not the record, says what is supported. */
export function checkedScore(raw: {
  instrument: string;
  template_type?: string | null;
  total_score: number | null;
  administered_at?: string | null;
  notes?: string;
}): FoundScore {
  const id = (raw.template_type ?? '').toLowerCase();
  const instrument =
    instrumentById(id) ??
    INSTRUMENTS.find(
      (one) => one.name.toLowerCase() === raw.instrument.toLowerCase() || one.id === raw.instrument.toLowerCase(),
    );
  const total = typeof raw.total_score === 'number' && Number.isFinite(raw.total_score) ? raw.total_score : null;
  const max = instrument ? maxScore(instrument) : null;
  const inRange = total !== null && max !== null && total >= 0 && total <= max;
  const date = raw.administered_at && /^\d{4}-\d{2}-\d{2}$/.test(raw.administered_at) ? raw.administered_at : null;
  return {
    instrument: instrument?.name ?? clean(raw.instrument).slice(0, 80),
    template_type: instrument?.id ?? id.replace(/[^a-z0-9-]/g, '').slice(0, 40),
    total_score: total,
    max_score: max,
    severity_label: instrument && inRange ? (severityFor(instrument, total)?.label ?? null) : null,
    administered_at: date,
    notes: clean(raw.notes ?? '').slice(0, 500),
    // A score outside the instrument's range is listed but cannot be imported as that instrument.
    supported: Boolean(instrument) && (total === null || inRange),
  };
}

/** Scores written as "PHQ-9: 14", "GAD-7 score of 9/21 (03/02/2025)", "PCL-5 total = 41". */
export function findScores(text: string): FoundScore[] {
  const found: FoundScore[] = [];
  const seen = new Set<string>();
  for (const line of text.split(/\n/)) {
    const onLine: { at: number; score: FoundScore }[] = [];
    for (const { pattern, id, name } of INSTRUMENT_PATTERNS) {
      pattern.lastIndex = 0;
      for (let match = pattern.exec(line); match; match = pattern.exec(line)) {
        const after = line.slice(match.index + match[0].length, match.index + match[0].length + 60);
        // Item answers ("PHQ-9 item 9: 1") are not totals.
        const score = /^(?![^0-9\n]*\bitem\b)[^0-9\n]{0,30}?(\d{1,3})(?:\s*\/\s*(\d{1,3}))?/i.exec(after);
        if (!score) continue;
        const key = `${name}|${score[1]}`;
        if (seen.has(key)) continue;
        seen.add(key);
        onLine.push({
          at: match.index,
          score: checkedScore({
            instrument: name,
            template_type: id ?? name.toLowerCase(),
            total_score: Number(score[1]),
            // The date written with this score, never one from a neighbouring score on the line.
            administered_at: firstDate(line.slice(match.index, match.index + 80).split(/[.;]\s+(?=\D)/)[0] ?? ''),
            notes: '',
          }),
        });
      }
    }
    found.push(...onLine.sort((a, b) => a.at - b.at).map((entry) => entry.score));
  }
  return found;
}

// A model's answer is held to the same shape as the stand-in's own draft.

const stringsOf = <K extends string>(value: unknown, keys: readonly K[], max: number): Partial<Record<K, string>> => {
  const result: Partial<Record<K, string>> = {};
  if (!value || typeof value !== 'object') return result;
  for (const key of keys) {
    const entry = (value as Record<string, unknown>)[key];
    if (typeof entry === 'string' && entry.trim()) result[key] = entry.trim().slice(0, max);
    else if (typeof entry === 'number') result[key] = String(entry);
  }
  return result;
};

/** Scores as a model or the client sent them, each checked against the library. */
export function scoresOf(value: unknown): FoundScore[] {
  if (!Array.isArray(value)) return [];
  return value.slice(0, 100).flatMap((entry: unknown) => {
    if (!entry || typeof entry !== 'object') return [];
    const row = entry as Record<string, unknown>;
    const instrument =
      typeof row.instrument === 'string'
        ? row.instrument
        : typeof row.template_type === 'string'
          ? row.template_type
          : '';
    if (!instrument.trim()) return [];
    const total =
      typeof row.total_score === 'number'
        ? row.total_score
        : typeof row.total_score === 'string' && /^\d{1,3}$/.test(row.total_score)
          ? Number(row.total_score)
          : null;
    return [
      checkedScore({
        instrument,
        template_type: typeof row.template_type === 'string' ? row.template_type : null,
        total_score: total,
        administered_at: typeof row.administered_at === 'string' ? writtenDay(row.administered_at) : null,
        notes: typeof row.notes === 'string' ? row.notes : '',
      }),
    ];
  });
}

export const fieldsOf = (value: unknown): DraftFields => stringsOf(value, FIELD_KEYS, MAX_FIELD);
export const sectionsFrom = (value: unknown): DraftSections => stringsOf(value, SECTION_KEYS, 8000);
