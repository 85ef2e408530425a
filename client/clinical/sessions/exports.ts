import { formatCalendarDate, formatInstant } from '../../core/lib/dates';
import { safeFileName } from '../../core/lib/download';
import { buildTextPdf, type TextPdfResult } from '../../core/lib/textPdf';
import { translate } from '../../core/i18n';
import { formatLabel, SECTIONS, type NoteFormat, type Sections } from './note.logic';
import type { Amendment } from './types';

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
  return buildTextPdf({
    title: translate('Progress Notes, {name}', { name: input.patientName }),
    meta: [
      translate('Confidential Clinical Documentation'),
      `${translate('Patient:')} ${input.patientName}`,
      `${translate('Clinician:')} ${input.clinicianName}`,
      `${translate('Date:')} ${input.date ? formatCalendarDate(input.date, { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' }) : translate('undated')}`,
      `${translate('{n} min', { n: input.duration })} · ${formatLabel(input.format)}`,
    ],
    blocks,
    footer: translate('Nuvo — Confidential clinical record'),
  });
}
