import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { textPdf } from '../agent/pdf.js';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, idField, idParam, queryOf, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { isPdf } from '../shared/fileTypes.js';
import { consentClarity, intakeChecklist, recordAiConsent, recordPolicyReview } from './clarity.js';
import { assignForm, createForm, deleteForm, getForm, listForms, reviseForm, signForm } from './forms.js';
import { pdfReply, requestFile } from './pdf.js';
import { clientPortalRoutes } from './portalRoutes.js';
import {
  createPacket,
  createRequest,
  listPackets,
  listRequests,
  moveRequest,
  requestRow,
  requestView,
} from './signatures.js';
import { FORM_TEMPLATES, FORM_TYPES, SIGNATURE_TEMPLATES } from './templates.js';

/** Clinician-built forms, e-signature requests and packets, and the consent overview of a chart. */
export const consentRoutes: FastifyPluginAsync = async (app) => {
  const clinician = (request: FastifyRequest) => requireAccount(request, 'clinician');
  const chart = (request: FastifyRequest, id = idParam(request)) => getPatient(app.db, clinician(request), id);

  await app.register(fastifyMultipart, { limits: { fileSize: 20 * 1024 * 1024, files: 1, fields: 8 } });

  app.get('/form-templates', async (request) => {
    clinician(request);
    return { templates: FORM_TEMPLATES, types: FORM_TYPES };
  });
  app.get('/patients/:id/forms', async (request) => ({
    forms: listForms(app.db, chart(request).id),
    types: FORM_TYPES,
  }));
  app.post('/patients/:id/forms', async (request, reply) => {
    const patient = chart(request);
    reply.code(201);
    return { form: createForm(app.db, patient.id, bodyOf(request)) };
  });
  app.get('/patients/:id/forms/:formId', async (request) => ({
    form: getForm(app.db, chart(request).id, idParam(request, 'formId')),
  }));
  app.delete('/patients/:id/forms/:formId', async (request, reply) => {
    deleteForm(app.db, chart(request).id, idParam(request, 'formId'));
    return reply.code(204).send();
  });
  app.post('/patients/:id/forms/:formId/assign', async (request) => ({
    form: assignForm(app.db, chart(request).id, idParam(request, 'formId'), bodyOf(request).assigned === true),
  }));
  app.post('/patients/:id/forms/:formId/revise', async (request, reply) => {
    const patient = chart(request);
    reply.code(201);
    return { form: reviseForm(app.db, patient.id, idParam(request, 'formId'), bodyOf(request)) };
  });
  app.post('/patients/:id/forms/:formId/sign', async (request) => {
    const patient = chart(request);
    const body = bodyOf(request);
    const party = text(body, 'party', { max: 20 });
    // In person the client's own name is the natural default when none was typed.
    const signerName =
      text(body, 'signer_name', { max: 200 }) || (party === 'client' ? String(patient.display_name ?? '') : '');
    return {
      form: signForm(app.db, patient.id, idParam(request, 'formId'), {
        party,
        signerName,
        image: body.signature_image,
      }),
    };
  });
  app.get('/patients/:id/forms/:formId/download', async (request, reply) => {
    const form = getForm(app.db, chart(request).id, idParam(request, 'formId'));
    const questions = form.fields_json as { id: string; label: string; type: string }[];
    const answers = (form.responses_json ?? {}) as Record<string, unknown>;
    const signatures = form.signatures as {
      party: string;
      signer_name: string;
      signed_at: string;
      document_sha256: string;
    }[];
    const body = [
      String(form.intro ?? ''),
      ...questions.map((q) =>
        q.type === 'statement'
          ? q.label
          : `${q.label}\n  ${answers[q.id] === undefined || answers[q.id] === null ? '(no answer)' : String(answers[q.id])}`,
      ),
      '',
      ...signatures.map(
        (s) => `Signed by ${s.signer_name} (${s.party}) at ${s.signed_at} UTC; SHA-256 ${s.document_sha256}`,
      ),
    ].join('\n');
    return pdfReply(reply, `form-${String(form.id)}.pdf`, await textPdf(String(form.title), body));
  });

  app.get('/signatures/templates', async (request) => {
    clinician(request);
    return { templates: SIGNATURE_TEMPLATES.map(({ body, ...template }) => ({ ...template, preview: body })) };
  });
  app.get('/signatures', async (request) => ({
    requests: listRequests(app.db, chart(request, idField(queryOf(request), 'patient_id')).id),
  }));
  app.get('/signatures/packets', async (request) => ({
    packets: listPackets(app.db, chart(request, idField(queryOf(request), 'patient_id')).id),
  }));
  app.post('/signatures', async (request, reply) => {
    // Who is asking is settled before any of the body is read.
    clinician(request);
    if (request.isMultipart()) {
      const fields: Record<string, string> = {};
      let pdf: Buffer | null = null;
      try {
        for await (const part of request.parts()) {
          if (part.type === 'file') {
            const bytes = await part.toBuffer();
            if (part.fieldname === 'pdf') pdf = bytes;
          } else if (typeof part.value === 'string') fields[part.fieldname] = part.value;
        }
      } catch (error) {
        const status = (error as { statusCode?: number }).statusCode;
        if (status === 413) throw new ApiError(413, 'That file is larger than 20 MB.');
        throw badRequest('The upload did not finish. Try again.');
      }
      const patient = chart(request, idField(fields, 'patient_id'));
      if (!pdf || !isPdf(pdf)) throw new ApiError(415, 'Upload the document to sign as a PDF.');
      reply.code(201);
      return { request: createRequest(app.db, patient.id, { title: fields.title ?? '', pdf }) };
    }
    const body = bodyOf(request);
    const patient = chart(request, idField(body, 'patient_id'));
    reply.code(201);
    return {
      request: createRequest(app.db, patient.id, {
        templateKey: text(body, 'template_key', { max: 40 }),
        title: text(body, 'title', { max: 200 }),
        send: body.send !== false,
      }),
    };
  });
  app.post('/signatures/packet', async (request, reply) => {
    clinician(request);
    const body = bodyOf(request);
    const patient = chart(request, idField(body, 'patient_id'));
    const keys = Array.isArray(body.template_keys) ? (body.template_keys as unknown[]).map(String) : [];
    reply.code(201);
    return { packet: createPacket(app.db, patient.id, text(body, 'title', { max: 200 }), keys) };
  });
  /** A request of one of the clinician's own charts; another's answers as missing. */
  const ownRequest = (request: FastifyRequest) => {
    const row = requestRow(app.db, idParam(request));
    chart(request, row.patient_id);
    return row;
  };
  app.post('/signatures/:id/send', async (request) => ({
    request: requestView(app.db, moveRequest(app.db, ownRequest(request), 'send')),
  }));
  app.post('/signatures/:id/void', async (request) => ({
    request: requestView(app.db, moveRequest(app.db, ownRequest(request), 'void')),
  }));
  app.get('/signatures/:id/download', async (request, reply) => {
    const row = ownRequest(request);
    const signed = row.status === 'signed';
    return pdfReply(reply, `${signed ? 'signed-' : ''}document-${row.id}.pdf`, await requestFile(row, signed));
  });

  app.get('/patients/:id/consent-clarity', async (request) => consentClarity(app.db, chart(request).id));
  app.post('/patients/:id/ai-consent', async (request) => recordAiConsent(app.db, chart(request).id, bodyOf(request)));
  app.post('/patients/:id/cancellation-policy-reviewed', async (request) =>
    recordPolicyReview(app.db, chart(request).id, bodyOf(request).reviewed === true),
  );
  app.get('/patients/:id/intake-checklist', async (request) => {
    const therapistId = clinician(request);
    return intakeChecklist(
      app.db,
      getPatient(app.db, therapistId, idParam(request)),
      clinicianToday(app.db, therapistId),
    );
  });

  await app.register(clientPortalRoutes);
};
