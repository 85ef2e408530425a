import { PDFDocument } from 'pdf-lib';
import { beforeEach, describe, expect, it } from 'vitest';
import { DEMO_CLIENT_EMAIL } from '../auth/seed.js';
import { DEFAULT_DEMO_ACCOUNTS } from '../config.js';
import { bearerFor, DESKTOP, makePatient, pngClaiming, testServer } from '../testing.js';

const server = testServer({ demo: true });
let lena: Record<string, string>;
let casey: Record<string, string>;
let chart: number;

async function blankPdf(pages = 1): Promise<Buffer> {
  const doc = await PDFDocument.create();
  for (let i = 0; i < pages; i += 1) doc.addPage([612, 792]);
  return Buffer.from(await doc.save());
}

function multipart(bytes: Buffer, title: string) {
  const b = '----pdf-test';
  return {
    headers: { 'content-type': `multipart/form-data; boundary=${b}` },
    payload: Buffer.concat([
      Buffer.from(`--${b}\r\nContent-Disposition: form-data; name="title"\r\n\r\n${title}\r\n`),
      Buffer.from(
        `--${b}\r\nContent-Disposition: form-data; name="pdf"; filename="f.pdf"\r\nContent-Type: application/pdf\r\n\r\n`,
      ),
      bytes,
      Buffer.from(`\r\n--${b}--\r\n`),
    ]),
  };
}

// A real one-pixel PNG: the signature is drawn onto the page, so its bytes must decode.
const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

beforeEach(async () => {
  lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
  const login = await server.app.inject({
    method: 'POST',
    url: '/api/client-auth/login',
    headers: DESKTOP,
    payload: { email: DEMO_CLIENT_EMAIL, password: DEFAULT_DEMO_ACCOUNTS.clientPassword },
  });
  casey = { ...DESKTOP, authorization: `Bearer ${login.json().token as string}` };
  chart = server.app.db
    .prepare('SELECT patient_id FROM client_portal_charts WHERE is_home = 1')
    .pluck()
    .get() as number;
});

async function sentForm(fields: object[]) {
  const upload = multipart(await blankPdf(2), 'Consent for treatment');
  const made = await server.app.inject({
    method: 'POST',
    url: '/api/pdf-forms',
    headers: { ...lena, ...upload.headers },
    payload: upload.payload,
  });
  expect(made.statusCode, made.body).toBe(200);
  const id = (made.json() as { form: { id: number } }).form.id;
  expect((await server.call(lena, 'PUT', `/pdf-forms/${id}`, { fields, patient_id: chart })).statusCode).toBe(200);
  expect((await server.call(lena, 'POST', `/pdf-forms/${id}/assign`, { assigned: true })).statusCode).toBe(200);
  return id;
}

const FIELDS = [
  { id: 'fname', page: 0, x: 0.1, y: 0.1, w: 0.3, h: 0.03, type: 'text', label: 'Name', value: '' },
  { id: 'agree', page: 1, x: 0.1, y: 0.2, w: 0.03, h: 0.025, type: 'checkbox', label: 'Agree', value: false },
  { id: 'sig', page: 1, x: 0.1, y: 0.8, w: 0.32, h: 0.04, type: 'signature', label: 'Signature', value: '' },
];

describe('PDF forms', () => {
  it('the client fills and signs once; the chart gets a new flattened document the clinician can open', async () => {
    const id = await sentForm(FIELDS);
    const list = (await server.call(casey, 'GET', '/client-portal/pdf-forms')).json() as { forms: { id: number }[] };
    expect(list.forms.map((f) => f.id)).toEqual([id]);
    const submit = (body: object) => server.call(casey, 'POST', `/client-portal/pdf-forms/${id}/submit`, body);
    expect((await submit({ values: { fname: 'Casey' } })).statusCode).toBe(400);
    const broken = `data:image/png;base64,${pngClaiming(40, 12).toString('base64')}`;
    const unreadable = await submit({ values: {}, signature_image: broken });
    expect(unreadable.statusCode).toBe(400);
    expect(unreadable.json().error).toMatch(/cannot be read/);
    const done = await submit({
      values: { fname: 'Casey Client', agree: true },
      signature_image: PNG,
      signer_name: 'Casey Client',
    });
    expect(done.statusCode, done.body).toBe(200);
    expect(done.json()).toMatchObject({
      document_id: expect.any(Number),
      signature_sha256: expect.stringMatching(/^[0-9a-f]{64}$/),
    });
    expect((await submit({ values: {}, signature_image: PNG })).statusCode).toBe(409);
    const documentId = (done.json() as { document_id: number }).document_id;
    const file = await server.call(lena, 'GET', `/patients/${chart}/portal-documents/${documentId}/file`);
    expect(file.headers['content-type']).toBe('application/pdf');
    const signed = await PDFDocument.load(file.rawPayload);
    expect(signed.getPageCount()).toBe(2);
    expect(signed.getForm().getFields()).toHaveLength(0);
  });

  it.each([
    ['a field off its page', [{ ...FIELDS[0], x: 0.9, w: 0.3 }], /stay on its page/],
    ['a page the form does not have', [{ ...FIELDS[0], page: 5 }], /page the form does not have/],
    ['two fields with one id', [FIELDS[0], FIELDS[0]], /its own id/],
  ])('refuses %s', async (_name, fields, error) => {
    const upload = multipart(await blankPdf(2), 'F');
    const made = await server.app.inject({
      method: 'POST',
      url: '/api/pdf-forms',
      headers: { ...lena, ...upload.headers },
      payload: upload.payload,
    });
    const id = (made.json() as { form: { id: number } }).form.id;
    const answer = await server.call(lena, 'PUT', `/pdf-forms/${id}`, { fields });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toMatch(error);
  });

  it('a form not sent to this chart is not found, and a non-PDF upload is refused', async () => {
    const id = await sentForm(FIELDS);
    const other = makePatient(
      server.app.db,
      server.app.db.prepare('SELECT therapist_id FROM patients WHERE id = ?').pluck().get(chart) as number,
    );
    await server.call(lena, 'PUT', `/pdf-forms/${id}`, { patient_id: other.id });
    expect((await server.call(casey, 'GET', `/client-portal/pdf-forms/${id}`)).statusCode).toBe(404);
    const fake = multipart(Buffer.from('<html>not a pdf</html>'), 'X');
    const refused = await server.app.inject({
      method: 'POST',
      url: '/api/pdf-forms',
      headers: { ...lena, ...fake.headers },
      payload: fake.payload,
    });
    expect(refused.statusCode).toBe(400);
  });
});
