import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, idField, idParam } from '../http.js';
import { getPatient } from '../patients/store.js';
import { profileFromDocument } from './profile.js';
import { MAX_DOCUMENT_BYTES } from './sniff.js';
import { attachment, deleteDocument, DOCUMENT_KINDS, documentFile, listDocuments, storeDocument } from './store.js';

/** A chart's document vault: uploads kept by what they are, handed back only as downloads. */
export const documentRoutes: FastifyPluginAsync = async (app) => {
  const chart = (request: FastifyRequest) => {
    const therapistId = requireAccount(request, 'clinician');
    return { therapistId, patient: getPatient(app.db, therapistId, idParam(request)) };
  };

  await app.register(fastifyMultipart, { limits: { fileSize: MAX_DOCUMENT_BYTES, files: 1, fields: 8 } });

  app.get('/patients/:id/documents', async (request) => ({
    documents: listDocuments(app.db, chart(request).patient.id),
    kinds: DOCUMENT_KINDS,
  }));

  app.post('/patients/:id/documents', async (request, reply) => {
    const { patient } = chart(request);
    if (!request.isMultipart()) throw badRequest('Choose a file first.');
    let file: { name: string; bytes: Buffer } | null = null;
    const fields: Record<string, string> = {};
    try {
      for await (const part of request.parts()) {
        if (part.type === 'file') {
          const bytes = await part.toBuffer();
          if (part.fieldname === 'file') file = { name: part.filename, bytes };
        } else if (typeof part.value === 'string') fields[part.fieldname] = part.value;
      }
    } catch (error) {
      const status = (error as { statusCode?: number }).statusCode;
      if (status === 413) throw new ApiError(413, 'That file is larger than 20 MB.');
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The upload did not finish. Try again.');
    }
    if (!file) throw badRequest('Choose a file first.');
    reply.code(201);
    return {
      document: storeDocument(app.db, patient.id, {
        kind: (fields.document_kind ?? '').trim() || 'other',
        label: (fields.document_label ?? '').trim(),
        originalName: file.name,
        bytes: file.bytes,
      }),
    };
  });

  app.get('/patients/:id/documents/:docId/download', async (request, reply) => {
    const { patient } = chart(request);
    const file = documentFile(app.db, patient.id, idParam(request, 'docId'));
    return reply
      .type(file.mime)
      .header('content-disposition', attachment(file.name))
      .header('x-content-type-options', 'nosniff')
      .header('cache-control', 'no-store')
      .send(file.bytes);
  });

  app.delete('/patients/:id/documents/:docId', async (request, reply) => {
    deleteDocument(app.db, chart(request).patient.id, idParam(request, 'docId'));
    return reply.code(204).send();
  });

  app.post('/ai/document-to-profile', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const body = bodyOf(request);
    const patient = getPatient(app.db, therapistId, idField(body, 'patientId'));
    return { patient: await profileFromDocument(app.db, therapistId, patient.id, idField(body, 'documentId')) };
  });
};
