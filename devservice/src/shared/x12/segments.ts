/**
 * The X12 layer both transactions share: segments as lists of elements, an interchange envelope
 * around one transaction set, and a reader that checks the envelope's counts and control numbers
 * before anything inside is trusted. See README.md for the structure.
 */
export const ELEMENT = '*';
export const COMPONENT = ':';
export const TERMINATOR = '~';

export type Segment = string[];

/** Characters that would end an element or segment early are not allowed in a value. */
export function clean(value: string | number): string {
  return String(value)
    .replace(/[*~:^\r\n]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .toUpperCase();
}

export function writeSegments(segments: readonly Segment[]): string {
  return segments.map((segment) => segment.join(ELEMENT).replace(/\*+$/, '') + TERMINATOR).join('\n');
}

export function readSegments(text: string): Segment[] {
  return text
    .split(TERMINATOR)
    .map((part) => part.replace(/^[\r\n\s]+/, ''))
    .filter((part) => part.trim() !== '')
    .map((part) => part.split(ELEMENT));
}

export interface Envelope {
  sender: string;
  receiver: string;
  /** ISA13 and IEA02. */
  interchangeControl: number;
  /** GS06 and GE02. */
  groupControl: number;
  /** ST02 and SE02. */
  setControl: string;
  functionalId: 'HC' | 'HP';
  transaction: '837' | '835';
  version: string;
  at: Date;
  usage: 'T' | 'P';
}

const pad = (value: string, length: number) => value.padEnd(length, ' ').slice(0, length);
const digits = (value: number, length: number) => String(value).padStart(length, '0').slice(-length);

/** The body wrapped in ISA/GS/ST … SE/GE/IEA, with SE01 counted from ST to SE inclusive. */
export function envelope(info: Envelope, body: readonly Segment[]): Segment[] {
  const yyyy = String(info.at.getUTCFullYear());
  const date8 = `${yyyy}${digits(info.at.getUTCMonth() + 1, 2)}${digits(info.at.getUTCDate(), 2)}`;
  const time4 = `${digits(info.at.getUTCHours(), 2)}${digits(info.at.getUTCMinutes(), 2)}`;
  const isa = digits(info.interchangeControl, 9);
  const st: Segment = ['ST', info.transaction, info.setControl, info.version];
  const se: Segment = ['SE', String(body.length + 2), info.setControl];
  return [
    [
      'ISA',
      '00',
      pad('', 10),
      '00',
      pad('', 10),
      'ZZ',
      pad(clean(info.sender), 15),
      'ZZ',
      pad(clean(info.receiver), 15),
      date8.slice(2),
      time4,
      '^',
      '00501',
      isa,
      '0',
      info.usage,
      COMPONENT,
    ],
    [
      'GS',
      info.functionalId,
      clean(info.sender),
      clean(info.receiver),
      date8,
      time4,
      String(info.groupControl),
      'X',
      info.version,
    ],
    st,
    ...body,
    se,
    ['GE', '1', String(info.groupControl)],
    ['IEA', '1', isa],
  ];
}

export class X12Error extends Error {
  override name = 'X12Error';
}

/** The one transaction set inside an interchange, after checking every count and control pair. */
export function openEnvelope(segments: readonly Segment[], transaction: '837' | '835'): Segment[] {
  const ids = segments.map((s) => s[0]);
  const at = (id: string) => {
    const index = ids.indexOf(id);
    if (index < 0) throw new X12Error(`The file has no ${id} segment.`);
    return index;
  };
  const isa = segments[at('ISA')]!;
  const iea = segments[at('IEA')]!;
  const gs = segments[at('GS')]!;
  const ge = segments[at('GE')]!;
  const stIndex = at('ST');
  const seIndex = at('SE');
  const st = segments[stIndex]!;
  const se = segments[seIndex]!;
  if (st[1] !== transaction) throw new X12Error(`Expected a ${transaction} transaction, found ${st[1] ?? 'none'}.`);
  if ((isa[13] ?? '').trim() !== (iea[2] ?? '').trim()) throw new X12Error('ISA13 and IEA02 do not match.');
  if (gs[6] !== ge[2]) throw new X12Error('GS06 and GE02 do not match.');
  if (st[2] !== se[2]) throw new X12Error('ST02 and SE02 do not match.');
  if (Number(se[1]) !== seIndex - stIndex + 1) throw new X12Error('SE01 does not count the segments of the set.');
  return segments.slice(stIndex + 1, seIndex);
}

/** Dollars as an 837 writes them: no trailing zeros beyond what is needed ("175", "19.99", "0.5"). */
export function dollars(cents: number): string {
  const whole = Math.floor(cents / 100);
  const rest = cents % 100;
  if (rest === 0) return String(whole);
  return `${whole}.${String(rest).padStart(2, '0').replace(/0$/, '')}`;
}
