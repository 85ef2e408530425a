import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import type { ChatMessage } from '../ai/provider.js';
import { requireAccount } from '../auth/sessions.js';
import { storeDocument } from '../documents/store.js';
import { ApiError, badRequest, bodyOf, type Fields, idParam, objectField, text } from '../http.js';
import { getPatient, type PatientRecord } from '../patients/store.js';
import { isHeif, isPicture } from '../shared/fileTypes.js';
import { converse, draftFrom, type MapKind } from './drafts.js';
import { getDiagram, getVersion, saveDiagram, storeDraft } from './store.js';

/** The same limit as a chart import's photo: the reader refuses oversized pictures itself. */
export const MAX_PHOTO_BYTES = 20 * 1024 * 1024;

const LISTS: Record<MapKind, string[]> = {
  genogram: ['people', 'relationships', 'annotations', 'households', 'events'],
  ecomap: ['nodes', 'connections', 'annotations'],
};

/** A map as saved: an object whose lists, when given, are lists. Items are the client's to read. */
function mapField(kind: MapKind, body: Fields): Fields {
  const map = objectField(body, 'map');
  for (const list of LISTS[kind]) {
    if (map[list] !== undefined && !Array.isArray(map[list])) throw badRequest(`"map.${list}" must be a list.`);
  }
  return map;
}

const nameOf = (patient: PatientRecord) =>
  String(
    patient.display_name ||
      [patient.first_name, patient.last_name].filter(Boolean).join(' ') ||
      patient.client_id ||
      'Client',
  );

/** What the chart says about family and systems, for a draft. */
function chartText(patient: PatientRecord): string {
  const keys = [
    'family_social_history',
    'presenting_concerns',
    'living_situation',
    'relationship_status',
    'trauma_history',
    'strengths_protective_factors',
  ];
  return keys
    .map((key) => patient[key])
    .filter((value): value is string => typeof value === 'string' && value.trim() !== '')
    .join('\n');
}

function conversation(value: unknown): ChatMessage[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw badRequest('"messages" must be a list.');
  return value.slice(-20).map((entry: unknown) => {
    const fields = entry && typeof entry === 'object' ? (entry as Fields) : {};
    return {
      role: fields.role === 'assistant' ? 'assistant' : 'user',
      content: text(fields, 'content', { max: 4000 }),
    };
  });
}

/** A family map and an ecomap for each chart: read, save (each save a whole version), AI drafts. */
export const genogramRoutes: FastifyPluginAsync = async (app) => {
  const chart = (request: FastifyRequest) => {
    const therapistId = requireAccount(request, 'clinician');
    return { therapistId, patient: getPatient(app.db, therapistId, idParam(request)) };
  };

  await app.register(fastifyMultipart, { limits: { fileSize: MAX_PHOTO_BYTES, files: 1, fields: 4, fieldSize: 4096 } });

  for (const kind of ['genogram', 'ecomap'] as const) {
    app.get(`/patients/:id/${kind}`, async (request) => {
      const { therapistId, patient } = chart(request);
      const { content, ...record } = getDiagram(app.db, therapistId, patient.id, kind);
      return { ...record, map: content };
    });

    app.get(`/patients/:id/${kind}/versions/:versionId`, async (request) => {
      const { therapistId, patient } = chart(request);
      const { content, ...version } = getVersion(app.db, therapistId, patient.id, kind, idParam(request, 'versionId'));
      return { version: { ...version, map: content } };
    });

    app.put(`/patients/:id/${kind}`, { bodyLimit: 4 * 1024 * 1024 }, async (request) => {
      const { therapistId, patient } = chart(request);
      const body = bodyOf(request);
      const saved = saveDiagram(app.db, therapistId, patient.id, kind, {
        title: text(body, 'title', { max: 200 }),
        clinical_summary: text(body, 'clinical_summary', { max: 8000, trim: false }),
        change_note:
          text(body, 'change_note', { max: 200 }) || (kind === 'genogram' ? 'Saved family map' : 'Saved ecomap'),
        content: mapField(kind, body),
      });
      return { ok: true, ...saved };
    });

    app.post(`/patients/:id/${kind}/draft`, async (request) => {
      const { patient } = chart(request);
      const source = chartText(patient);
      if (!source) {
        throw badRequest(
          'This chart has no family or social history yet. Add it to the profile, or draw the map by hand.',
        );
      }
      const draft = await draftFrom(app.ai, kind, nameOf(patient), source);
      storeDraft(app.db, patient.id, kind, draft);
      return { draft };
    });

    app.post(`/patients/:id/${kind}/import-photo`, async (request) => {
      const { therapistId, patient } = chart(request);
      if (!request.isMultipart()) throw badRequest('Choose a photo first.');
      let photo: { name: string; bytes: Buffer } | null = null;
      let label = '';
      try {
        for await (const part of request.parts()) {
          if (part.type === 'file') {
            const bytes = await part.toBuffer();
            if (part.fieldname === 'photo') photo = { name: part.filename, bytes };
          } else if (part.fieldname === 'label' && typeof part.value === 'string')
            label = part.value.trim().slice(0, 200);
        }
      } catch (error) {
        if ((error as { code?: string }).code === 'FST_REQ_FILE_TOO_LARGE')
          throw new ApiError(413, 'That photo is larger than 20 MB. Choose a smaller photo.');
        const status = (error as { statusCode?: number }).statusCode;
        if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
        throw badRequest('The upload did not arrive whole. Choose the photo and try again.');
      }
      if (!photo || photo.bytes.length === 0) throw badRequest('Choose a photo first.');
      if (isHeif(photo.bytes)) throw badRequest('Convert the HEIC photo to JPEG first.');
      if (!isPicture(photo.bytes)) throw badRequest('Choose a JPEG, PNG or WebP photo.');
      const words = await app.photos.forAccount(therapistId).read(photo.bytes);
      const document = storeDocument(app.db, patient.id, {
        kind: 'clinical',
        label: label || (kind === 'genogram' ? 'Genogram photo' : 'Ecomap photo'),
        originalName: photo.name || `${kind}-photo`,
        bytes: photo.bytes,
      });
      const draft = {
        ...(await draftFrom(app.ai, kind, nameOf(patient), words)),
        sourceDocumentId: Number(document.id),
      };
      storeDraft(app.db, patient.id, kind, draft);
      return { draft };
    });

    app.post(`/patients/:id/${kind}/converse`, { bodyLimit: 4 * 1024 * 1024 }, async (request) => {
      chart(request);
      const body = bodyOf(request);
      const message = text(body, 'message', { max: 4000 });
      if (!message) throw badRequest('Say what to change first.');
      return converse(app.ai, kind, message, conversation(body.messages), objectField(body, 'currentMap'));
    });
  }
};
