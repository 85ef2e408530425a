import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { safeFileName } from '../../core/lib/download';
import { buildTextPdf, type TextPdfResult } from '../../core/lib/textPdf';
import { translate } from '../../core/i18n';
import { formatLabel, SECTIONS, type NoteFormat, type Sections } from './note.logic';
import type { Amendment, SessionRecord } from './types';

export interface NoteExport {
  patientName: string;
  clinicianName: string;
  date: string;
  format: NoteFormat;
  duration: number;
  sections: Sections;
  icd10: string;
  cpt: string;
  amendments: readonly Amendment[];
  /** The saved note's signature and co-signature; a note that is not signed exports as a draft. */
  record: SessionRecord;
}

const who = (name: unknown, credentials: unknown, fallback: string) =>
  [typeof name === 'string' && name ? name : fallback, typeof credentials === 'string' ? credentials : ''].filter(Boolean).join(', ');

/** What the PDF says of the note's standing: signed by whom and when, co-signed, or a draft. */
export function signatureLines(record: SessionRecord): string[] | null {
  if (!record.signed_at) return null;
  const lines = [
    translate('Signed electronically by {name} on {date}', {
      name: who(record.signed_by_name, record.signed_by_credentials, translate('Clinician')),
      date: formatInstant(record.signed_at),
    }),
  ];
  if (record.cosign_status === 'cosigned')
    lines.push(
      translate('Co-signed by {name} on {date}', {
        name: who(record.cosigned_by_name, record.cosigned_by_credentials, translate('Supervisor')),
        date: record.cosigned_at ? formatInstant(record.cosigned_at) : '',
      }),
    );
  else if (record.cosign_status === 'pending')
    lines.push(
      record.pending_cosigner_name
        ? translate('Co-signature pending from {name}', { name: record.pending_cosigner_name })
        : translate('Co-signature pending'),
    );
  return lines;
}

/** "{name}-{date}" with the session date, or "undated". */
export const exportFileName = (patientName: string, date: string, extension: 'pdf' | 'txt') =>
  safeFileName(`${patientName || 'client'}-${date || 'undated'}`, extension);

/** The note as a PDF drawn from plain text: nothing typed is read as markup. */
export function notePdf(input: NoteExport): Promise<TextPdfResult> {
  const blocks = SECTIONS[input.format]
    .filter((section) => input.sections[section.key]?.trim())
    .map((section) => ({ heading: translate(section.label), text: input.sections[section.key]!.trim() }));
  const codes = [input.icd10.trim() && `ICD-10: ${input.icd10.trim()}`, input.cpt.trim() && `CPT: ${input.cpt.trim()}`]
    .filter(Boolean)
    .join('   ');
  if (codes) blocks.push({ heading: translate('Codes'), text: codes });
  for (const amendment of input.amendments) {
    blocks.push({
      heading: translate('Amendment, {date}, {name}', {
        date: formatInstant(amendment.created_at),
        name: amendment.author_name || translate('Clinician'),
      }),
      text: [amendment.reason ? `${translate('Reason')}: ${amendment.reason}` : '', amendment.amendment_text ?? '']
        .filter(Boolean)
        .join('\n'),
    });
  }
  // A draft says so under the title and at the foot of every page: it must never pass for signed.
  const signature = signatureLines(input.record);
  const draft = translate('DRAFT: NOT SIGNED');
  if (signature) blocks.push({ heading: translate('Signature'), text: signature.join('\n') });
  return buildTextPdf({
    title: translate('Progress Notes, {name}', { name: input.patientName }),
    meta: [
      ...(signature ? [] : [draft]),
      translate('Confidential Clinical Documentation'),
      `${translate('Patient:')} ${input.patientName}`,
      `${translate('Clinician:')} ${input.clinicianName}`,
      `${translate('Date:')} ${input.date ? formatCalendarDate(input.date, { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' }) : translate('undated')}`,
      `${translate('{n} min', { n: input.duration })} · ${formatLabel(input.format)}`,
    ],
    blocks,
    footer: signature ? translate('Nuvo — Confidential clinical record') : `${draft} · ${translate('Nuvo — Confidential clinical record')}`,
  });
}
