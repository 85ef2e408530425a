import {
  clean,
  COMPONENT,
  dollars,
  envelope,
  readSegments,
  openEnvelope,
  type Segment,
  writeSegments,
} from './segments.js';

export interface ClaimLine {
  service_date: string;
  cpt_code: string;
  modifier: string | null;
  units: number;
  charge_cents: number;
}

export interface ProfessionalClaim {
  controlNumber: string;
  interchangeControl: number;
  at: Date;
  /** The clinician's day the claim is made on (BHT04). */
  day: string;
  usage: 'T' | 'P';
  submitter: { id: string; name: string; phone: string };
  receiver: { id: string; name: string };
  provider: { name: string; npi: string; taxId: string; street: string; city: string; state: string; zip: string };
  subscriber: {
    first: string;
    last: string;
    memberId: string;
    birthDate: string;
    gender: 'M' | 'F' | 'U';
    group: string;
  };
  payer: { name: string; id: string };
  placeOfService: string;
  diagnoses: string[];
  lines: ClaimLine[];
}

const date8 = (day: string) => day.replace(/-/g, '');

export function totalCharge(lines: readonly ClaimLine[]): number {
  return lines.reduce((sum, line) => sum + line.charge_cents, 0);
}

/** A professional claim as 837P text (see README.md for its loops). */
export function build837(claim: ProfessionalClaim): string {
  const diagnoses = claim.diagnoses.map((code) => clean(code).replace('.', ''));
  const pointers = diagnoses
    .slice(0, 4)
    .map((_, i) => String(i + 1))
    .join(COMPONENT);
  const body: Segment[] = [
    ['BHT', '0019', '00', clean(claim.controlNumber), date8(claim.day), '1200', 'CH'],
    ['NM1', '41', '2', clean(claim.submitter.name), '', '', '', '', '46', clean(claim.submitter.id)],
    ['PER', 'IC', clean(claim.submitter.name), 'TE', claim.submitter.phone.replace(/\D/g, '')],
    ['NM1', '40', '2', clean(claim.receiver.name), '', '', '', '', '46', clean(claim.receiver.id)],
    ['HL', '1', '', '20', '1'],
    ['NM1', '85', '2', clean(claim.provider.name), '', '', '', '', 'XX', claim.provider.npi],
    ['N3', clean(claim.provider.street)],
    ['N4', clean(claim.provider.city), clean(claim.provider.state), claim.provider.zip.replace(/\D/g, '')],
    ['REF', 'EI', claim.provider.taxId.replace(/\D/g, '')],
    ['HL', '2', '1', '22', '0'],
    ['SBR', 'P', '18', clean(claim.subscriber.group), '', '', '', '', '', 'CI'],
    [
      'NM1',
      'IL',
      '1',
      clean(claim.subscriber.last),
      clean(claim.subscriber.first),
      '',
      '',
      '',
      'MI',
      clean(claim.subscriber.memberId),
    ],
    ['DMG', 'D8', date8(claim.subscriber.birthDate), claim.subscriber.gender],
    ['NM1', 'PR', '2', clean(claim.payer.name), '', '', '', '', 'PI', clean(claim.payer.id)],
    [
      'CLM',
      clean(claim.controlNumber),
      dollars(totalCharge(claim.lines)),
      '',
      '',
      `${claim.placeOfService}${COMPONENT}B${COMPONENT}1`,
      'Y',
      'A',
      'Y',
      'Y',
    ],
    ['HI', ...diagnoses.map((code, i) => `${i === 0 ? 'ABK' : 'ABF'}${COMPONENT}${code}`)],
  ];
  claim.lines.forEach((line, i) => {
    const procedure = ['HC', clean(line.cpt_code), ...(line.modifier ? [clean(line.modifier)] : [])].join(COMPONENT);
    body.push(['LX', String(i + 1)]);
    body.push(['SV1', procedure, dollars(line.charge_cents), 'UN', String(line.units), '', '', pointers]);
    body.push(['DTP', '472', 'D8', date8(line.service_date)]);
  });
  return writeSegments(
    envelope(
      {
        sender: claim.submitter.id,
        receiver: claim.receiver.id,
        interchangeControl: claim.interchangeControl,
        groupControl: claim.interchangeControl,
        setControl: '0001',
        functionalId: 'HC',
        transaction: '837',
        version: '005010X222A1',
        at: claim.at,
        usage: claim.usage,
      },
      body,
    ),
  );
}

export interface Read837 {
  controlNumber: string;
  totalChargeCents: number;
  payerId: string;
  memberId: string;
  providerNpi: string;
  diagnoses: string[];
  lines: { cpt_code: string; charge_cents: number; units: number; service_date: string }[];
}

const toCents = (text: string | undefined) => {
  const [whole = '0', fraction = ''] = (text ?? '0').split('.');
  return Number(whole) * 100 + Number(fraction.padEnd(2, '0').slice(0, 2));
};
const toDay = (d8: string | undefined) =>
  d8 && d8.length === 8 ? `${d8.slice(0, 4)}-${d8.slice(4, 6)}-${d8.slice(6)}` : '';

/** Reads back what build837 wrote (the clearinghouse stand-in's side, and the tests'). */
export function read837(text: string): Read837 {
  const body = openEnvelope(readSegments(text), '837');
  const find = (id: string, qualifier?: string) =>
    body.find((s) => s[0] === id && (qualifier === undefined || s[1] === qualifier));
  const clm = find('CLM');
  const lines: Read837['lines'] = [];
  body.forEach((segment, i) => {
    if (segment[0] !== 'SV1') return;
    const date = body[i + 1]?.[0] === 'DTP' ? body[i + 1]?.[3] : undefined;
    lines.push({
      cpt_code: (segment[1] ?? '').split(COMPONENT)[1] ?? '',
      charge_cents: toCents(segment[2]),
      units: Number(segment[4] ?? '1'),
      service_date: toDay(date),
    });
  });
  return {
    controlNumber: clm?.[1] ?? '',
    totalChargeCents: toCents(clm?.[2]),
    payerId: find('NM1', 'PR')?.[9] ?? '',
    memberId: find('NM1', 'IL')?.[9] ?? '',
    providerNpi: find('NM1', '85')?.[9] ?? '',
    diagnoses: (find('HI')?.slice(1) ?? []).map((c) => c.split(COMPONENT)[1] ?? ''),
    lines,
  };
}
