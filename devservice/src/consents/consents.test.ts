import sharp from 'sharp';
import { beforeAll, describe, expect, it } from 'vitest';
import { issueSession } from '../auth/sessions.js';
import { linkChart } from '../portal/charts.js';
import { bearerOf, DESKTOP, makeClinician, makePatient, testServer } from '../testing.js';
import { nextStatus, type RequestAction, type RequestStatus } from './signatures.js';

const server = testServer();
let drawn = '';
beforeAll(async () => {
  const png = await sharp({ create: { width: 40, height: 16, channels: 4, background: '#000' } })
    .png()
    .toBuffer();
  drawn = `data:image/png;base64,${png.toString('base64')}`;
});

/** A clinician's chart whose client is signed in to the portal. */
function chartWithPortal() {
  const db = server.app.db;
  const id = makeClinician(db);
  const patient = makePatient(db, id, { display_name: 'Robin Lee' });
  const account = Number(
    db
      .prepare(
        "INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES (?, 'x', 'Robin Lee', '')",
      )
      .run(`robin-${patient.id}@example.test`).lastInsertRowid,
  );
  linkChart(db, account, patient.id, true);
  return {
    patient,
    clinician: bearerOf(server.app, id),
    client: { ...DESKTOP, authorization: `Bearer ${issueSession(server.app, 'client', account).token}` },
  };
}

describe('signature request states', () => {
  const all: RequestStatus[] = ['draft', 'sent', 'viewed', 'signed', 'declined', 'voided'];
  const allowed: Record<RequestAction, Partial<Record<RequestStatus, RequestStatus>>> = {
    send: { draft: 'sent' },
    view: { sent: 'viewed', viewed: 'viewed' },
    sign: { sent: 'signed', viewed: 'signed' },
    decline: { sent: 'declined', viewed: 'declined' },
    void: { draft: 'voided', sent: 'voided', viewed: 'voided' },
  };
  const cases = (Object.keys(allowed) as RequestAction[]).flatMap((action) =>
    all.map((status) => [status, action, allowed[action][status] ?? (status === 'signed' ? 423 : 409)] as const),
  );
  it.each(cases)('%s + %s → %s', (status, action, expected) => {
    if (typeof expected === 'string') expect(nextStatus(status, action)).toBe(expected);
    else expect(() => nextStatus(status, action)).toThrow(expect.objectContaining({ status: expected }));
  });

  it('is signed from the portal, kept as a locked signed document, and can no longer be voided', async () => {
    const { patient, clinician, client } = chartWithPortal();
    const made = (
      await server.call(clinician, 'POST', '/signatures', { patient_id: patient.id, template_key: 'informed_consent' })
    ).json() as { request: { id: number; status: string } };
    expect(made.request.status).toBe('sent');
    const id = made.request.id;
    expect((await server.call(client, 'GET', `/client-portal/signatures/${id}`)).json()).toMatchObject({
      request: { status: 'viewed' },
    });
    const unagreed = await server.call(client, 'POST', `/client-portal/signatures/${id}/sign`, {
      signature_image: drawn,
    });
    expect(unagreed.statusCode).toBe(400);
    const signed = await server.call(client, 'POST', `/client-portal/signatures/${id}/sign`, {
      agree: true,
      signature_typed: 'Robin Lee',
      signature_image: drawn,
    });
    expect(signed.json()).toMatchObject({
      request: { status: 'signed', signer_name: 'Robin Lee', has_signed_pdf: true },
    });
    const voided = await server.call(clinician, 'POST', `/signatures/${id}/void`, {});
    expect(voided.statusCode).toBe(423);
    expect(voided.json().error).toBe('This document has been signed and can no longer be changed.');
    expect(
      (
        await server.call(client, 'POST', `/client-portal/signatures/${id}/sign`, {
          agree: true,
          signature_typed: 'Robin',
        })
      ).statusCode,
    ).toBe(423);
    const docs = (await server.call(clinician, 'GET', `/patients/${patient.id}/documents`)).json() as {
      documents: { locked: boolean; id: number }[];
    };
    expect(docs.documents).toMatchObject([{ locked: true }]);
    expect(
      (await server.call(clinician, 'DELETE', `/patients/${patient.id}/documents/${docs.documents[0]?.id}`)).statusCode,
    ).toBe(423);
    const download = await server.app.inject({
      method: 'GET',
      url: `/api/signatures/${id}/download`,
      headers: clinician,
    });
    expect(download.headers['content-disposition']).toMatch(/^attachment/);
    expect(download.rawPayload.subarray(0, 5).toString()).toBe('%PDF-');
  });

  it('is open only to the chart the portal acts for', async () => {
    const mine = chartWithPortal();
    const theirs = chartWithPortal();
    const made = (
      await server.call(theirs.clinician, 'POST', '/signatures', { patient_id: theirs.patient.id, template_key: 'npp' })
    ).json() as { request: { id: number } };
    expect((await server.call(mine.client, 'GET', `/client-portal/signatures/${made.request.id}`)).statusCode).toBe(
      404,
    );
    expect(
      (
        await server.call(mine.client, 'POST', `/client-portal/signatures/${made.request.id}/sign`, {
          agree: true,
          signature_typed: 'X',
        })
      ).statusCode,
    ).toBe(404);
    expect((await server.call(mine.clinician, 'POST', `/signatures/${made.request.id}/void`, {})).statusCode).toBe(404);
  });
});

describe('forms and their signing parties', () => {
  it('offers each party once, none once all signed, and refuses every change to the signed form', async () => {
    const { patient, clinician, client } = chartWithPortal();
    const base = `/patients/${patient.id}/forms`;
    const created = (
      await server.call(clinician, 'POST', base, {
        title: 'Group agreement',
        parties: ['client', 'clinician'],
        fields: [
          { id: 'a', label: 'I will keep what others share private', type: 'yesno', required: true },
          { id: 'b', label: '', type: 'short_text' },
        ],
      })
    ).json() as { form: { id: number; unsigned_parties: string[]; fields_json: unknown[] } };
    expect(created.form.fields_json).toHaveLength(1);
    expect(created.form.unsigned_parties).toEqual(['client', 'clinician']);
    const url = `${base}/${created.form.id}`;

    const missing = await server.call(client, 'POST', `/client-portal/forms/${created.form.id}/submit`, {
      responses: {},
      signature_name: 'Robin Lee',
    });
    expect(missing.json().error).toBe('Please answer all required questions and sign.');
    await server.call(client, 'POST', `/client-portal/forms/${created.form.id}/submit`, {
      responses: { a: 'yes' },
      signature_name: 'Robin Lee',
    });
    const afterClient = (await server.call(clinician, 'GET', url)).json() as {
      form: { unsigned_parties: string[]; status: string };
    };
    expect(afterClient.form).toMatchObject({ unsigned_parties: ['clinician'], status: 'open' });
    expect(
      (await server.call(clinician, 'POST', `${url}/sign`, { party: 'client', signature_image: drawn })).statusCode,
    ).toBe(409);

    const done = (
      await server.call(clinician, 'POST', `${url}/sign`, {
        party: 'clinician',
        signer_name: 'Dr. Q',
        signature_image: drawn,
      })
    ).json() as { form: { status: string; unsigned_parties: string[] } };
    expect(done.form).toMatchObject({ status: 'completed', unsigned_parties: [] });

    for (const [method, path, body] of [
      ['POST', `${url}/sign`, { party: 'clinician', signer_name: 'Dr. Q', signature_image: drawn }],
      ['POST', `${url}/assign`, { assigned: false }],
      ['DELETE', url, undefined],
      [
        'POST',
        `/client-portal/forms/${created.form.id}/submit`,
        { responses: { a: 'no' }, signature_name: 'Robin Lee' },
      ],
    ] as const) {
      const answer = await server.call(
        method === 'POST' && path.startsWith('/client-portal') ? client : clinician,
        method,
        path,
        body,
      );
      expect(answer.statusCode, `${method} ${path}`).toBe(423);
      expect(answer.json().error).toMatch(/signed.*\.$/);
    }
    // A change is a new version; the signed one is still there as it was.
    const revised = (
      await server.call(clinician, 'POST', `${url}/revise`, { title: 'Group agreement (2027)' })
    ).json() as { form: { previous_id: number; unsigned_parties: string[] } };
    expect(revised.form).toMatchObject({ previous_id: created.form.id, unsigned_parties: ['client', 'clinician'] });
    expect((await server.call(clinician, 'GET', url)).json()).toMatchObject({
      form: { status: 'completed', responses_json: { a: 'yes' } },
    });
  });
});
