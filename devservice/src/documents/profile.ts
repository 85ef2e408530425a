import type { Db } from '../db.js';
import { ApiError } from '../http.js';
import { getPatient, updatePatient, type PatientRecord } from '../patients/store.js';
import { docxText, pdfText } from '../shared/documents.js';
import { documentFile } from './store.js';

/** Headings an intake form uses, and the profile field each fills. */
const HEADINGS: [RegExp, string][] = [
  [/^(presenting (problem|concerns?)|reason for referral)\s*:/i, 'presenting_concerns'],
  [/^(diagnos[ie]s)\s*:/i, 'diagnoses'],
  [/^(medications?)\s*:/i, 'medications'],
  [/^(medical history)\s*:/i, 'medical_history'],
  [/^(substance use)\s*:/i, 'substance_use'],
  [/^(family( and social)? history)\s*:/i, 'family_social_history'],
  [/^(trauma history)\s*:/i, 'trauma_history'],
  [/^(strengths)\s*:/i, 'strengths_protective_factors'],
  [/^(goals|treatment goals)\s*:/i, 'treatment_goals'],
];

/**
 * Fills the clinical profile from an intake source's labelled sections. Only empty fields are
 * filled: what the clinician already wrote is never overwritten by a document.
 */
export async function profileFromDocument(
  db: Db,
  therapistId: number,
  patientId: number,
  documentId: number,
): Promise<PatientRecord> {
  const file = documentFile(db, patientId, documentId);
  const content =
    file.mime === 'application/pdf'
      ? await pdfText(file.bytes)
      : file.mime.startsWith('application/vnd.openxml')
        ? await docxText(file.bytes)
        : file.mime.startsWith('text/')
          ? file.bytes.toString('utf8')
          : null;
  if (content === null) throw new ApiError(422, 'Only PDF, Word and text documents can fill the profile.');
  const found: Record<string, string> = {};
  let current: string | null = null;
  for (const line of content.split('\n')) {
    const heading = HEADINGS.find(([pattern]) => pattern.test(line.trim()));
    if (heading) {
      current = heading[1];
      found[current] = line.trim().replace(heading[0], '').trim();
    } else if (current && line.trim()) found[current] = `${found[current] ?? ''}\n${line.trim()}`.trim();
  }
  const record = getPatient(db, therapistId, patientId);
  const fill = Object.fromEntries(
    Object.entries(found).filter(
      ([key, value]) => value && !(typeof record[key] === 'string' && String(record[key]).trim()),
    ),
  );
  if (Object.keys(found).length === 0) throw new ApiError(422, 'No profile sections were found in this document.');
  return Object.keys(fill).length > 0 ? updatePatient(db, therapistId, patientId, fill) : record;
}
