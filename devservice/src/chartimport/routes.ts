import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { AI_SENTENCES, type ChatMessage } from '../ai/provider.js';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, type Fields, objectField, text } from '../http.js';
import { aggregate, analyzeDocument, draftFromText, factsText, sectionsOf } from './facts.js';
import { type Analysis, type ChartDraft } from './shapes.js';
import { fieldsOf, scoresOf, sectionsFrom } from './scores.js';
import { diarize, transcribeTurns } from '../shared/speech.js';
import { intakeDocumentText, readIntakeExtras } from './intake.js';
import { reviewReply, type ReviewAnswer } from './review.js';
import { isPicture } from '../shared/fileTypes.js';

/** Longest text of one pasted record or document; a whole intake packet is far shorter. */
const MAX_TEXT = 200_000;
const MAX_DOCUMENTS = 20;
const MAX_FACTS = 24_000;

const EXTRACT_SYSTEM = [
  'You turn one clinical record from another system into a chart draft for the treating therapist.',
  'Answer one JSON object: {"fields": {...}, "draftSections": {...}, "assessments": [...], "client_name_suggestion": ""}.',
  'fields keys: firstName, lastName, displayName, gender, phone, email, caseType, ageRange, referralSource, livingSituation,',
  'presentingProblem, mentalHealthHistory, medicalHistory, medications, diagnoses, substanceUse, riskScreening,',
  'familySocialHistory, traumaHistory, mentalStatusObservations, strengthsProtectiveFactors, functionalImpairments, treatmentGoal.',
  'draftSections keys: presentingConcerns, clientOverview, historyContext, riskAndSafety, clinicalObservations, strengthsAndGoals.',
  'assessments: {"instrument", "template_type", "total_score", "administered_at" (YYYY-MM-DD or null), "notes"}.',
  'Use only what the record says. Leave out what it does not say; never guess a score, date or risk level.',
  'Keep bracketed placeholders such as [NAME] exactly as written.',
].join(' ');

const REVIEW_SYSTEM = [
  'You help a therapist review a chart draft built from outside records.',
  'Answer one JSON object: {"answer": "...", "updates": {"chart_name"?, "draftSections"?, "fields"?, "assessments"?}}.',
  'Put something in updates only when the therapist asks for a change. Use only the documents and the draft.',
].join(' ');

function parsed(answer: string): Fields {
  try {
    const value: unknown = JSON.parse(answer);
    if (value && typeof value === 'object' && !Array.isArray(value)) return value as Fields;
  } catch {
    // Falls through to the sentence below; the answer itself may quote the record, so it is not logged.
  }
  throw new ApiError(502, AI_SENTENCES.unreadable);
}

/** A model's draft, held to the same shape as the stand-in's; the text and source are the caller's. */
function checkedDraft(answer: string, extractedText: string, sourceName: string): ChartDraft {
  const value = parsed(answer);
  const fields = fieldsOf(value.fields);
  const sections = sectionsFrom(value.draftSections);
  return {
    fields,
    draftSections: { ...sectionsOf(fields), ...sections },
    assessments: scoresOf(value.assessments),
    client_name_suggestion:
      typeof value.client_name_suggestion === 'string'
        ? value.client_name_suggestion.slice(0, 200)
        : (fields.displayName ?? ''),
    extractedText,
    sourceName,
  };
}

function textList(value: unknown, label: string): { name: string; text: string }[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw badRequest(`"${label}" must be a list.`);
  if (value.length > MAX_DOCUMENTS) throw badRequest(`At most ${MAX_DOCUMENTS} documents can be combined at once.`);
  return value.map((entry: unknown) => {
    const fields = entry && typeof entry === 'object' && !Array.isArray(entry) ? (entry as Fields) : {};
    return {
      name: text(fields, 'name', { max: 255 }) || 'document',
      text: text(fields, 'text', { max: MAX_TEXT, trim: false }),
    };
  });
}

function analysisList(value: unknown): Analysis[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw badRequest('"analyses" must be a list.');
  if (value.length > MAX_DOCUMENTS) throw badRequest(`At most ${MAX_DOCUMENTS} documents can be combined at once.`);
  return value.map((entry: unknown) => {
    const fields = entry && typeof entry === 'object' && !Array.isArray(entry) ? (entry as Fields) : {};
    return {
      name: text(fields, 'name', { max: 255 }) || 'document',
      doc_type: text(fields, 'doc_type', { max: 40 }) || 'other',
      facts: text(fields, 'facts', { max: MAX_TEXT, trim: false }),
      client_name_hint: text(fields, 'client_name_hint', { max: 200 }),
      assessments: scoresOf(fields.assessments),
    };
  });
}

/**
 * Bringing a client in from another record system: structuring pasted text, reading and analysing
 * documents, combining them into one draft, and the review chat. Creating or updating the chart and
 * importing its scores go through the charts' and assessments' own calls, so their checks (whose
 * chart, which fields, which ranges) are the only ones. Record text travels only in bodies and is
 * never logged.
 */
export const routes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  const body = { bodyLimit: 8 * 1024 * 1024 };
  const photos = app.photos;

  const draftOf = async (input: string, sourceName: string): Promise<ChartDraft> => {
    const standIn = draftFromText(input, sourceName);
    const messages: ChatMessage[] = [
      { role: 'system', content: EXTRACT_SYSTEM },
      { role: 'user', content: input },
    ];
    const answer = await app.ai.complete(messages, {
      json: true,
      temperature: 0,
      compose: () => JSON.stringify(standIn),
    });
    return app.ai.kind === 'composer' ? standIn : checkedDraft(answer, input, sourceName);
  };

  app.post('/ai/intake-paste', body, async (request) => {
    me(request);
    const fields = bodyOf(request);
    const input = text(fields, 'text', { max: MAX_TEXT, trim: false });
    if (input.replace(/\s/g, '').length < 20) throw badRequest('Paste a bit more text so Nuvo has something to read.');
    return draftOf(input, text(fields, 'sourceName', { max: 120 }) || 'pasted from EHR');
  });

  app.post('/ai/intake-analyze', body, async (request) => {
    me(request);
    const fields = bodyOf(request);
    const name = text(fields, 'name', { max: 255 }) || 'document';
    const input = text(fields, 'text', { max: MAX_TEXT, trim: false });
    if (!input.trim()) throw badRequest('That document has no text to analyse.');
    const draft = await draftOf(input, name);
    const standIn = analyzeDocument(name, input);
    return {
      doc_type: standIn.doc_type,
      facts: app.ai.kind === 'composer' ? standIn.facts : factsText(draft.fields),
      client_name_hint: draft.client_name_suggestion || standIn.client_name_hint,
      assessments: draft.assessments,
    };
  });

  app.post('/ai/intake-aggregate', body, async (request) => {
    me(request);
    const fields = bodyOf(request);
    const analyses = analysisList(fields.analyses);
    const documents = textList(fields.documents, 'documents');
    if (analyses.length + documents.length === 0) throw badRequest('Add at least one document to combine.');
    const combined = aggregate(analyses, documents);
    if (app.ai.kind === 'composer') return combined;
    const model = await draftOf(combined.extractedText.slice(0, MAX_TEXT), combined.sourceName);
    // Scores found in each document stay even when the combined reading misses them.
    return { ...model, assessments: model.assessments.length ? model.assessments : combined.assessments };
  });

  app.post('/ai/intake-review-chat', body, async (request) => {
    me(request);
    const fields = bodyOf(request);
    const question = text(fields, 'question', { max: 4000 });
    if (!question) throw badRequest('Type a question or a correction first.');
    const draft = objectField(fields, 'draft');
    const messages = Array.isArray(fields.messages)
      ? fields.messages.slice(-8).flatMap((entry: unknown) => {
          const m = entry && typeof entry === 'object' ? (entry as Fields) : {};
          return typeof m.content === 'string' && (m.role === 'user' || m.role === 'assistant')
            ? [{ role: m.role, content: m.content.slice(0, 4000) }]
            : [];
        })
      : [];
    const input = {
      question,
      chartName: text(fields, 'chartName', { max: 200 }),
      fields: fieldsOf(draft.fields),
      draftSections: sectionsFrom(draft.draftSections),
      assessments: scoresOf(fields.assessments),
      facts: text(fields, 'facts', { max: MAX_FACTS, trim: false }),
      documents: Array.isArray(fields.documents)
        ? fields.documents.slice(0, MAX_DOCUMENTS).map((entry: unknown) => {
            const d = entry && typeof entry === 'object' ? (entry as Fields) : {};
            return { name: String(d.name ?? '').slice(0, 255), doc_type: String(d.doc_type ?? '').slice(0, 40) };
          })
        : [],
      messages,
    };
    const standIn = reviewReply(input);
    const answer = await app.ai.complete(
      [
        { role: 'system', content: REVIEW_SYSTEM },
        {
          role: 'user',
          content: JSON.stringify({
            chart_name: input.chartName,
            draft: { fields: input.fields, draftSections: input.draftSections },
            assessments: input.assessments,
            documents: input.documents,
            facts: input.facts,
          }),
        },
        ...messages.map((m) => ({ role: m.role as 'user' | 'assistant', content: m.content })),
        { role: 'user', content: question },
      ],
      { json: true, compose: () => JSON.stringify(standIn) },
    );
    return app.ai.kind === 'composer' ? standIn : checkedReview(answer);
  });

  // Only photos (and plain text) are uploaded for reading; PDF and Word files are read on the clinician's device.
  await app.register(fastifyMultipart, {
    limits: { fileSize: 20 * 1024 * 1024, files: 1, fields: 12, fieldSize: 64 * 1024 },
  });

  const uploaded = async (request: FastifyRequest): Promise<Upload> => {
    if (!request.isMultipart()) throw badRequest('Choose a document first.');
    let file: Upload | null = null;
    const fields: Record<string, string> = {};
    try {
      for await (const part of request.parts()) {
        if (part.type === 'file') {
          const bytes = await part.toBuffer();
          if (part.fieldname === 'file') file = { name: part.filename, type: part.mimetype, bytes, fields };
        } else if (typeof part.value === 'string') fields[part.fieldname] = part.value;
      }
    } catch (error) {
      const status = (error as { statusCode?: number }).statusCode;
      if ((error as { code?: string }).code === 'FST_REQ_FILE_TOO_LARGE')
        throw new ApiError(413, 'That file is larger than 20 MB. Choose a smaller file or split it.');
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The upload did not arrive whole. Choose the file and try again.');
    }
    if (!file || file.bytes.length === 0) throw badRequest('Choose a document first.');
    return file;
  };

  app.post('/ai/intake-extract', async (request) => {
    const owner = me(request);
    const file = await uploaded(request);
    const decoded = isPicture(file.bytes) ? await photos.read(file.bytes, { owner }) : textOf(file);
    return { text: decoded, chars: decoded.length };
  });

  // One intake document, from the phone's one-file import or the workspace's intake form. The
  // checklists and mental-status choices are read by rule even when a model drafts the rest, so a
  // box is ticked only when the page ticks it.
  app.post('/ai/intake-import', async (request) => {
    const owner = me(request);
    const file = await uploaded(request);
    const fileName = file.name.slice(0, 255) || 'document';
    const input = await intakeDocumentText(file, photos.forAccount(owner));
    if (input.length > MAX_TEXT)
      throw new ApiError(413, 'That document is too long to read at once. Split it and import each part.');
    const draft = await draftOf(input, fileName);
    const extras = readIntakeExtras(input, new Date());
    const { ageRange, ...lists } = extras;
    return {
      ...draft,
      fileName,
      fields: { ...draft.fields, ...(draft.fields.ageRange || !ageRange ? {} : { ageRange }), ...lists },
    };
  });

  app.post('/ai/audio-import', async (request) => {
    me(request);
    const file = await uploaded(request);
    const separate = file.fields.diarize === 'true';
    const heard = await transcribeTurns(file.bytes, app.config.speechEndpoint, file.type, separate);
    return {
      ...(await draftOf(heard.text, file.name.slice(0, 255) || 'recording')),
      transcript: heard.text,
      diarization: diarize(heard.turns, separate),
    };
  });
};

interface Upload {
  name: string;
  type: string;
  bytes: Buffer;
  /** The form's other fields; those after the file arrive later and are filled in as they come. */
  fields: Record<string, string>;
}

/** The text of an uploaded non-photo document: plain text here, PDF and Word on the clinician's device. */
function textOf(file: Upload): string {
  if (file.type.startsWith('text/') || /\.(txt|md)$/i.test(file.name)) {
    const decoded = new TextDecoder('utf-8', { fatal: false }).decode(file.bytes);
    if (!decoded.trim()) throw badRequest('That document has no text to read.');
    return decoded;
  }
  if (file.type === 'application/pdf' || /\.(pdf|docx?)$/i.test(file.name))
    throw new ApiError(
      422,
      'PDF and Word files are read on your device. Choose the file again in Nuvo so it can read it there.',
    );
  throw new ApiError(
    415,
    'That photo is not a JPEG, PNG or WebP picture. Choose it again in Nuvo, which converts phone photos.',
  );
}

function checkedReview(answer: string): ReviewAnswer {
  const value = parsed(answer);
  const raw = value.updates && typeof value.updates === 'object' ? (value.updates as Fields) : {};
  const updates: ReviewAnswer['updates'] = {};
  if (typeof raw.chart_name === 'string' && raw.chart_name.trim())
    updates.chart_name = raw.chart_name.trim().slice(0, 200);
  if (raw.fields) updates.fields = fieldsOf(raw.fields);
  if (raw.draftSections) updates.draftSections = sectionsFrom(raw.draftSections);
  if (Array.isArray(raw.assessments)) updates.assessments = scoresOf(raw.assessments);
  return { answer: typeof value.answer === 'string' ? value.answer.slice(0, 4000) : '', updates };
}
