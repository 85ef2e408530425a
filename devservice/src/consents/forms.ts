import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, type Fields, notFound, text } from '../http.js';
import { sha256Hex, signatureRecord } from '../shared/signatures.js';
import { FORM_TEMPLATES, FORM_TYPES, PARTIES, QUESTION_TYPES } from './templates.js';

export const SIGNED_FORM = 'This form has been signed and can no longer be changed. Make a new version to change it.';

interface Question {
  id: string;
  label: string;
  type: string;
  required: boolean;
  options?: string[];
}

interface FormRow {
  id: number;
  patient_id: number;
  title: string;
  form_type: string;
  intro: string;
  fields_json: string;
  parties_json: string;
  responses_json: string | null;
  status: string;
  assigned_to_client: number;
  submitted_at: string | null;
  previous_id: number | null;
  created_at: string;
}

const parse = <T>(json: string | null, fallback: T): T => {
  try {
    return json === null ? fallback : (JSON.parse(json) as T);
  } catch {
    return fallback;
  }
};

/** Questions as built: an empty label is dropped; a statement is never required. */
export function questionsField(value: unknown): Question[] {
  if (!Array.isArray(value) || value.length > 200) throw badRequest('A form holds up to 200 questions.');
  const questions: Question[] = [];
  for (const raw of value as Fields[]) {
    if (!raw || typeof raw !== 'object') throw badRequest('Each question needs a label and a type.');
    const label = text(raw, 'label', { max: 500 });
    if (!label) continue;
    const type = text(raw, 'type', { max: 20 }) || 'short_text';
    if (!QUESTION_TYPES.includes(type)) throw badRequest('Choose one of the question types.');
    const id = text(raw, 'id', { max: 40 }) || `f${questions.length + 1}`;
    const options = Array.isArray(raw.options)
      ? (raw.options as unknown[])
          .map((o) => String(o).trim())
          .filter(Boolean)
          .slice(0, 50)
      : typeof raw.options === 'string'
        ? raw.options
            .split(',')
            .map((o) => o.trim())
            .filter(Boolean)
            .slice(0, 50)
        : undefined;
    if (['select', 'radio', 'checkbox'].includes(type) && (!options || options.length === 0))
      throw badRequest(`Give the choices for “${label}”, separated by commas.`);
    questions.push({
      id,
      label,
      type,
      required: type !== 'statement' && raw.required === true,
      ...(options ? { options } : {}),
    });
  }
  return questions;
}

function row(db: Db, patientId: number, formId: number): FormRow {
  const found = db.prepare('SELECT * FROM chart_forms WHERE id = ? AND patient_id = ?').get(formId, patientId) as
    FormRow | undefined;
  if (!found) throw notFound('That form is no longer on this chart.');
  return found;
}

function signaturesOf(db: Db, formId: number) {
  return db
    .prepare(
      'SELECT party, signer_name, signed_at, document_sha256 FROM chart_form_signatures WHERE form_id = ? ORDER BY id',
    )
    .all(formId) as { party: string; signer_name: string; signed_at: string; document_sha256: string }[];
}

/** What a signature binds: the form's wording and the answers given, in a fixed order. */
const canonical = (form: FormRow) =>
  JSON.stringify([form.title, form.intro, parse(form.fields_json, []), parse(form.responses_json, null)]);

function view(db: Db, form: FormRow): Fields {
  const fields = parse<Question[]>(form.fields_json, []);
  const parties = parse<string[]>(form.parties_json, []);
  const signatures = signaturesOf(db, form.id);
  const signed = new Set(signatures.map((s) => s.party));
  return {
    id: form.id,
    title: form.title,
    form_type: form.form_type,
    intro: form.intro,
    status: form.status,
    assigned_to_client: form.assigned_to_client === 1,
    submitted_at: form.submitted_at,
    has_fields: fields.length > 0,
    has_responses: form.responses_json !== null,
    parties,
    signatures,
    // No party is offered once everyone signed, nor on a completed or voided form.
    unsigned_parties: form.status === 'open' ? parties.filter((p) => !signed.has(p)) : [],
    locked: signatures.length > 0 || form.status === 'completed',
    previous_id: form.previous_id,
    created_at: form.created_at,
    fields_json: fields,
    responses_json: parse(form.responses_json, null),
  };
}

export function listForms(db: Db, patientId: number): Fields[] {
  return (
    db.prepare('SELECT * FROM chart_forms WHERE patient_id = ? ORDER BY id DESC').all(patientId) as FormRow[]
  ).map((form) => view(db, form));
}

export const getForm = (db: Db, patientId: number, formId: number) => view(db, row(db, patientId, formId));

export function createForm(db: Db, patientId: number, body: Fields): Fields {
  const template = FORM_TEMPLATES.find((t) => t.key === body.template_key);
  const title = text(body, 'title', { max: 200 }) || template?.title || '';
  if (!title) throw badRequest('Give the form a title.');
  const formType = text(body, 'form_type', { max: 40 }) || template?.form_type || 'questionnaire';
  if (!FORM_TYPES[formType]) throw badRequest('Choose one of the form types.');
  const fields = questionsField(body.fields ?? template?.fields ?? []);
  const parties = Array.isArray(body.parties) ? (body.parties as unknown[]).map(String) : ['client'];
  if (parties.length === 0 || !parties.every((p) => (PARTIES as readonly string[]).includes(p)))
    throw badRequest('Signing parties are client, guardian, clinician or supervisor.');
  const result = db
    .prepare(
      `INSERT INTO chart_forms (patient_id, title, form_type, intro, fields_json, parties_json, assigned_to_client, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patientId,
      title,
      formType,
      text(body, 'intro', { max: 4000 }) || template?.intro || '',
      JSON.stringify(fields),
      JSON.stringify([...new Set(parties)]),
      body.assigned === false ? 0 : 1,
      new Date().toISOString(),
    );
  return getForm(db, patientId, Number(result.lastInsertRowid));
}

/** Refuses any change to a form someone has signed: it is a record now, not a draft. */
function refuseIfSigned(db: Db, form: FormRow): void {
  if (form.status === 'completed' || signaturesOf(db, form.id).length > 0) throw new ApiError(423, SIGNED_FORM);
}

export function assignForm(db: Db, patientId: number, formId: number, assigned: boolean): Fields {
  const form = row(db, patientId, formId);
  refuseIfSigned(db, form);
  db.prepare('UPDATE chart_forms SET assigned_to_client = ? WHERE id = ?').run(assigned ? 1 : 0, formId);
  return getForm(db, patientId, formId);
}

export function deleteForm(db: Db, patientId: number, formId: number): void {
  refuseIfSigned(db, row(db, patientId, formId));
  db.prepare('DELETE FROM chart_forms WHERE id = ?').run(formId);
}

/** A changed copy of a signed form, unsigned and unsent; the signed one stays as it was. */
export function reviseForm(db: Db, patientId: number, formId: number, body: Fields): Fields {
  const form = row(db, patientId, formId);
  const result = db
    .prepare(
      `INSERT INTO chart_forms (patient_id, title, form_type, intro, fields_json, parties_json, assigned_to_client,
         previous_id, created_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)`,
    )
    .run(
      patientId,
      text(body, 'title', { max: 200 }) || form.title,
      form.form_type,
      body.intro === undefined ? form.intro : text(body, 'intro', { max: 4000 }),
      body.fields === undefined ? form.fields_json : JSON.stringify(questionsField(body.fields)),
      form.parties_json,
      form.id,
      new Date().toISOString(),
    );
  return getForm(db, patientId, Number(result.lastInsertRowid));
}

/**
 * One party signs (drawn in person, or typed in the portal). Each party signs once; the form is
 * completed when the last one has, and from then on it offers no signing at all.
 */
export function signForm(
  db: Db,
  patientId: number,
  formId: number,
  input: { party: unknown; signerName: unknown; image?: unknown; typed?: boolean },
): Fields {
  const form = row(db, patientId, formId);
  if (form.status === 'completed') throw new ApiError(423, SIGNED_FORM);
  if (form.status !== 'open') throw conflict('form_closed', 'This form is no longer open for signing.');
  const parties = parse<string[]>(form.parties_json, []);
  const party = typeof input.party === 'string' ? input.party : '';
  if (!parties.includes(party)) throw badRequest('That party does not sign this form.');
  if (signaturesOf(db, formId).some((s) => s.party === party))
    throw conflict('already_signed', 'This party has already signed the form.');
  const document = canonical(form);
  const record = input.typed
    ? (() => {
        const name = typeof input.signerName === 'string' ? input.signerName.trim() : '';
        if (!name || name.length > 200) throw badRequest('Type your full name to sign.');
        return {
          signer_name: name,
          signed_at: new Date().toISOString(),
          document_sha256: sha256Hex(document),
          image_png: null,
        };
      })()
    : signatureRecord({ signerName: input.signerName, dataUrl: input.image, document });
  db.transaction(() => {
    db.prepare(
      `INSERT INTO chart_form_signatures (form_id, party, signer_name, signed_at, document_sha256, image_png)
       VALUES (?, ?, ?, ?, ?, ?)`,
    ).run(formId, party, record.signer_name, record.signed_at, record.document_sha256, record.image_png);
    const signedCount = signaturesOf(db, formId).length;
    if (signedCount >= parties.length)
      db.prepare("UPDATE chart_forms SET status = 'completed' WHERE id = ?").run(formId);
  })();
  return getForm(db, patientId, formId);
}

// --- the client's side ---

export function portalForms(db: Db, patientId: number): Fields[] {
  return listForms(db, patientId)
    .filter((form) => form.assigned_to_client && form.status !== 'void')
    .map((form) => ({
      id: form.id,
      title: form.title,
      body: form.intro,
      submitted_at: form.submitted_at,
      status: form.status,
      fields: form.fields_json,
      responses: form.responses_json,
    }));
}

export function portalForm(db: Db, patientId: number, formId: number): Fields {
  const form = portalForms(db, patientId).find((f) => f.id === formId);
  if (!form) throw notFound('Could not open this form');
  return form;
}

const answered = (value: unknown) =>
  Array.isArray(value)
    ? value.length > 0
    : typeof value === 'boolean'
      ? true
      : value !== undefined && value !== null && String(value).trim() !== '';

/** The client's answers and typed signature; a form someone already signed is not reopened. */
export function submitPortalForm(db: Db, patientId: number, formId: number, body: Fields): Fields {
  portalForm(db, patientId, formId);
  const form = row(db, patientId, formId);
  refuseIfSigned(db, form);
  const responses =
    body.responses && typeof body.responses === 'object' && !Array.isArray(body.responses)
      ? (body.responses as Fields)
      : {};
  const questions = parse<Question[]>(form.fields_json, []);
  const signatureName = text(body, 'signature_name', { max: 200 });
  if (questions.some((q) => q.required && !answered(responses[q.id])) || !signatureName)
    throw badRequest('Please answer all required questions and sign.');
  const kept = Object.fromEntries(
    questions.filter((q) => q.type !== 'statement').map((q) => [q.id, responses[q.id] ?? null]),
  );
  if (JSON.stringify(kept).length > 100_000) throw badRequest('Those answers are too long.');
  db.prepare('UPDATE chart_forms SET responses_json = ?, submitted_at = ? WHERE id = ?').run(
    JSON.stringify(kept),
    new Date().toISOString(),
    formId,
  );
  if (parse<string[]>(form.parties_json, []).includes('client'))
    signForm(db, patientId, formId, { party: 'client', signerName: signatureName, typed: true });
  return { ok: true, safety_guidance: null };
}
