import { beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, testConfig, testServer } from '../testing.js';

let lena: Record<string, string>;
let amir: Record<string, string>;

type Method = 'GET' | 'POST' | 'PATCH' | 'DELETE';
const anonymous = (method: Method, url: string, payload?: object) =>
  server.app.inject({ method, url: `/api${url}`, ...(payload ? { payload } : {}) });

const phq = (...values: number[]) => values.map((value, i) => ({ questionId: `phq9_${i + 1}`, value }));

const server = testServer({ demo: true, publicOrigin: 'https://app.nuvo.example' });
const { call } = server;

beforeEach(async () => {
  lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
  amir = await bearerFor(server.app, 'associate@demo.nuvo.test');
});

describe('library and administrations', () => {
  it('serves every instrument with items and options', async () => {
    const templates = (await call(lena, 'GET', '/assessments/templates')).json() as {
      id: string;
      questions: unknown[];
    }[];
    expect(templates.map((t) => t.id)).toContain('lap-md');
    expect(templates.find((t) => t.id === 'pcl-5')?.questions).toHaveLength(20);
  });

  it('scores a PHQ-9, flags item 9 whatever the total and reports change from the last one', async () => {
    const first = await call(lena, 'POST', '/assessments', {
      patient_id: 1,
      template_type: 'phq-9',
      responses: phq(3, 3, 3, 3, 3, 0, 0, 0, 0),
    });
    expect(first.statusCode).toBe(200);
    const second = (
      await call(lena, 'POST', '/assessments', {
        patient_id: 1,
        template_type: 'phq-9',
        responses: phq(0, 0, 0, 0, 0, 0, 0, 0, 1),
      })
    ).json() as Record<string, unknown>;
    expect(second).toMatchObject({
      total_score: 1,
      severity_level: 'Minimal',
      score_change: -14,
      risk_flags: ['phq9_item9'],
    });
    const alerts = (await call(lena, 'GET', '/assessments/alerts')).json() as {
      severity: string;
      patient_id: number;
      title: string;
    }[];
    expect(alerts[0]).toMatchObject({ severity: 'CRITICAL', patient_id: 1 });
  });

  it('grades a C-SSRS with only item 6 as active with plan', async () => {
    const responses = [0, 0, 0, 0, 0, 1].map((value, i) => ({ questionId: `cssrs_${i + 1}`, value }));
    const record = (
      await call(lena, 'POST', '/assessments', { patient_id: 2, template_type: 'cssrs', responses })
    ).json();
    expect(record).toMatchObject({ total_score: 1, severity_level: 'Active with plan/intent' });
  });

  it.each([
    [{ template_type: 'phq-9', responses: phq(1, 1, 1) }, 'Please answer all questions.'],
    [
      { template_type: 'phq-9', responses: phq(1, 1, 1, 1, 1, 1, 1, 1, 7) },
      'An answer is not one of the options of its question.',
    ],
    [{ template_type: 'nope', responses: [] }, 'Unknown assessment type.'],
  ])('refuses %j', async (body, error) => {
    const reply = await call(lena, 'POST', '/assessments', { patient_id: 1, ...body });
    expect([reply.statusCode, reply.json().error]).toEqual([400, error]);
  });

  it("keeps one clinician's measures from another", async () => {
    expect((await call(amir, 'GET', '/assessments?patient_id=1')).statusCode).toBe(404);
    expect((await call(amir, 'GET', '/assessments/progress/1')).statusCode).toBe(404);
    expect((await call(amir, 'POST', '/assessments/links', { patient_id: 1, template_type: 'phq-9' })).statusCode).toBe(
      404,
    );
  });

  it('imports scores in range only', async () => {
    const ok = await call(lena, 'POST', '/assessments/import', {
      patient_id: 3,
      assessments: [{ template_type: 'gad-7', total_score: 12, administered_at: '2026-01-15', notes: 'intake letter' }],
    });
    expect(ok.json()).toEqual({ imported: 1 });
    const bad = await call(lena, 'POST', '/assessments/import', {
      patient_id: 3,
      assessments: [{ template_type: 'gad-7', total_score: 40, administered_at: '2026-01-15' }],
    });
    expect(bad.statusCode).toBe(400);
  });
});

describe('links answered without signing in', () => {
  async function link(body: object = {}) {
    return (
      await call(lena, 'POST', '/assessments/links', {
        patient_id: 1,
        template_type: 'phq-9',
        expires_days: 7,
        send_now: false,
        ...body,
      })
    ).json() as {
      url: string;
      token: string;
    };
  }

  it('are built on the public web origin, work once, and show crisis resources on a risk answer', async () => {
    const { url, token } = await link();
    expect(url).toBe(`https://app.nuvo.example/assess/${token}`);
    const view = (await anonymous('GET', `/public/assess/${token}`)).json();
    expect(view).toMatchObject({ name: 'PHQ-9' });
    const submit = await anonymous('POST', `/public/assess/${token}`, { responses: phq(2, 2, 2, 2, 2, 2, 2, 2, 2) });
    expect(submit.json()).toEqual({ total_score: 18, severity_level: 'Mod. Severe', show_crisis_resources: true });
    expect(
      (await anonymous('POST', `/public/assess/${token}`, { responses: phq(0, 0, 0, 0, 0, 0, 0, 0, 0) })).statusCode,
    ).toBe(410);
    const links = (await call(lena, 'GET', '/assessments/links?patient_id=1')).json() as { status: string }[];
    expect(links[0]?.status).toBe('completed');
    const records = (await call(lena, 'GET', '/assessments?patient_id=1')).json() as {
      total_score: number;
      source: string;
    }[];
    expect(records[0]).toMatchObject({ total_score: 18, source: 'link' });
  });

  it('are refused once revoked, and an incomplete submit leaves the link usable', async () => {
    const { token } = await link();
    expect((await anonymous('POST', `/public/assess/${token}`, { responses: phq(1) })).statusCode).toBe(400);
    expect((await anonymous('GET', `/public/assess/${token}`)).statusCode).toBe(200);
    expect((await call(amir, 'DELETE', `/assessments/links/${token}`)).statusCode).toBe(404);
    expect((await call(lena, 'DELETE', `/assessments/links/${token}`)).statusCode).toBe(200);
    // A listed link is revoked by its id, since the list no longer knows its token.
    const other = await link();
    const [listed] = (await call(lena, 'GET', '/assessments/links?patient_id=1')).json() as { id: number }[];
    expect((await call(amir, 'DELETE', `/assessments/links/${listed?.id}`)).statusCode).toBe(404);
    expect((await call(lena, 'DELETE', `/assessments/links/${listed?.id}`)).statusCode).toBe(200);
    expect((await anonymous('GET', `/public/assess/${other.token}`)).statusCode).toBe(404);
    const refused = await anonymous('GET', `/public/assess/${token}`);
    expect(refused.statusCode).toBe(404);
    expect(refused.json().error).toMatch(/no longer valid/);
  });

  it('are refused after expiry', async () => {
    const { token } = await link();
    server.app.db.prepare("UPDATE assessment_links SET expires_at = '2020-01-01T00:00:00.000Z'").run();
    expect((await anonymous('GET', `/public/assess/${token}`)).json().error).toMatch(/expired/);
    const links = (await call(lena, 'GET', '/assessments/links?patient_id=1')).json() as { status: string }[];
    expect(links[0]?.status).toBe('expired');
  });

  it('keep no token where the database or the list could show it', async () => {
    const { token } = await link();
    const { url } = (await call(lena, 'POST', '/assessments/checkin', { patient_id: 1 })).json() as { url: string };
    const checkinToken = url.split('/checkin/')[1] ?? '';
    const stored = JSON.stringify([
      server.app.db.prepare('SELECT * FROM assessment_links').all(),
      server.app.db.prepare('SELECT * FROM assessment_checkins').all(),
    ]);
    const listed = JSON.stringify([
      (await call(lena, 'GET', '/assessments/links?patient_id=1')).json(),
      (await call(lena, 'GET', '/assessments/checkin?patient_id=1')).json(),
    ]);
    for (const secret of [token, checkinToken]) {
      expect(secret.length).toBeGreaterThan(20);
      expect(stored).not.toContain(secret);
      expect(listed).not.toContain(secret);
    }
    expect((await anonymous('GET', `/public/checkin/${checkinToken}`)).statusCode).toBe(200);
  });

  it('only last 3, 7 or 14 days', async () => {
    expect(
      (await call(lena, 'POST', '/assessments/links', { patient_id: 1, template_type: 'phq-9', expires_days: 365 }))
        .statusCode,
    ).toBe(400);
  });

  it('check-ins take a mood from 1 to 10 once', async () => {
    const { url } = (
      await call(lena, 'POST', '/assessments/checkin', { patient_id: 2, message: 'How was the week?' })
    ).json() as { url: string };
    const token = url.split('/checkin/')[1] ?? '';
    expect((await anonymous('POST', `/public/checkin/${token}`, { mood_score: 11 })).statusCode).toBe(400);
    expect(
      (await anonymous('POST', `/public/checkin/${token}`, { mood_score: 4, mood_notes: 'Rough days' })).statusCode,
    ).toBe(200);
    expect((await anonymous('POST', `/public/checkin/${token}`, { mood_score: 5 })).statusCode).toBe(410);
    expect((await anonymous('GET', `/public/checkin/${token}`)).json()).toEqual({ already_completed: true });
    const list = (await call(lena, 'GET', '/assessments/checkin?patient_id=2')).json() as {
      mood_score: number;
      token?: string;
    }[];
    expect(list[0]).toMatchObject({ mood_score: 4 });
    expect(list[0]?.token).toBeUndefined();
  });
});

describe('sending from the small-screen chart and a video call', () => {
  const newClient = async (fields: object) =>
    (
      (await call(lena, 'POST', '/patients', { display_name: 'Rosa Delgado', age: 37, ...fields })).json() as {
        id: number;
      }
    ).id;

  it.each([
    [
      'texts a client who chose SMS',
      { phone: '(555) 0142-3321', sms_consent: 1, preferred_contact_method: 'sms' },
      'sms',
    ],
    ['e-mails a client who chose e-mail', { email: 'rosa@example.test', preferred_contact_method: 'email' }, 'email'],
    ['sends nothing to a client who asked to be asked first', { email: 'rosa@example.test' }, null],
  ])('a check-in %s', async (_case, fields, via) => {
    const id = await newClient(fields);
    const reply = (await call(lena, 'POST', `/patients/${id}/send-checkin`)).json() as {
      url: string;
      sent: boolean;
      sent_via: string | null;
    };
    expect(reply).toMatchObject({ sent: via !== null, sent_via: via });
    const token = reply.url.split('/checkin/')[1] ?? '';
    expect((await anonymous('GET', `/public/checkin/${token}`)).json().message).toMatch(/check-in/);
    expect((await call(amir, 'POST', `/patients/${id}/send-checkin`)).statusCode).toBe(404);
  });

  it('a PHQ-9 asked for in a video call goes by text only, and says when it could not', async () => {
    const texted = await newClient({ phone: '(555) 0142-3321', sms_consent: 1, preferred_contact_method: 'email' });
    const sent = (
      await call(lena, 'POST', `/patients/${texted}/client-portal/assessments`, { assessment_type: 'PHQ-9' })
    ).json() as { url: string; sms: { sent: boolean } };
    expect(sent.sms).toEqual({ sent: true });
    const token = sent.url.split('/assess/')[1] ?? '';
    expect((await anonymous('GET', `/public/assess/${token}`)).json().questions).toHaveLength(9);

    const noPhone = await newClient({ email: 'rosa@example.test', preferred_contact_method: 'email' });
    const unsent = (
      await call(lena, 'POST', `/patients/${noPhone}/client-portal/assessments`, { assessment_type: 'PHQ-9' })
    ).json() as { sms: { sent: boolean; error: string } };
    expect(unsent.sms).toEqual({ sent: false, error: 'The client has no mobile number on file.' });
    expect(
      (await call(lena, 'POST', `/patients/${noPhone}/client-portal/assessments`, { assessment_type: 'XYZ' }))
        .statusCode,
    ).toBe(400);
  });
});

describe('demo histories and outcome summaries', () => {
  it('give a dozen clients and the couple and family months of scores, improving, worsening and flat', async () => {
    const caseload = (await call(lena, 'GET', '/assessments/caseload')).json() as {
      trend: string | null;
      never_assessed: boolean;
    }[];
    const measured = caseload.filter((row) => !row.never_assessed);
    // Twelve individual courses, the demo couple and family on their own instruments, and the
    // portal's demo client.
    expect(measured).toHaveLength(15);
    expect(new Set(measured.map((row) => row.trend).filter(Boolean))).toEqual(
      new Set(['IMPROVING', 'WORSENING', 'STABLE']),
    );
    const practice = (await call(lena, 'GET', '/assessments/practice')).json() as Record<string, unknown>;
    expect(practice.activeClients).toBe(15);
    expect(practice.remissionRate).toEqual(expect.any(Number));
    expect((practice.nonResponders as unknown[]).length).toBeGreaterThan(0);
    const adherence = (await call(lena, 'GET', '/assessments/mbc-adherence')).json() as { total_sessions: number };
    expect(adherence.total_sessions).toBeGreaterThan(0);
    const overdue = (await call(lena, 'GET', '/assessments/overdue')).json() as { days_overdue: number | null }[];
    expect(overdue.some((row) => row.days_overdue === null)).toBe(true);
    expect(overdue.some((row) => typeof row.days_overdue === 'number')).toBe(true);
  });

  it('answer a client progress with timeline and PCL-5 clusters', async () => {
    const caseload = (await call(lena, 'GET', '/assessments/caseload')).json() as {
      patient_id: number;
      trends: { instrument: string }[];
    }[];
    const withPcl = caseload.find((row) => row.trends.some((t) => t.instrument === 'pcl-5'));
    const body = (await call(lena, 'GET', `/assessments/progress/${withPcl?.patient_id}`)).json() as {
      pcl5: { count: number; clusters: Record<string, number> };
      timeline: { date: string }[];
    };
    expect(body.pcl5.count).toBeGreaterThan(1);
    expect(Object.keys(body.pcl5.clusters)).toEqual(['B', 'C', 'D', 'E']);
    expect(body.timeline.length).toBeGreaterThan(5);
  });
});

describe('link origin without a configured public origin', () => {
  it("is the service's own address, never the caller's Host or Origin", async () => {
    const plain = buildServer(testConfig({ demo: true }));
    await plain.listen({ host: '127.0.0.1', port: 0 });
    try {
      const headers = { ...(await bearerFor(plain, 'licensed@demo.nuvo.test')), host: 'evil.example' };
      const reply = await plain.inject({
        method: 'POST',
        url: '/api/assessments/links',
        headers,
        payload: { patient_id: 1, template_type: 'gad-7', send_now: false },
      });
      const { port } = plain.server.address() as { port: number };
      expect((reply.json() as { url: string }).url).toMatch(new RegExp(`^http://127\\.0\\.0\\.1:${port}/assess/`));
    } finally {
      await plain.close();
    }
  });
});
