import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, routeList, testConfig } from '../testing.js';
import { SEATS_FULL } from './seats.js';
import { addMember, openPractice } from './store.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig());
});
afterEach(() => app.close());

function practice(seats: number) {
  const owner = makeClinician(app.db);
  const practiceId = openPractice(app.db, owner, 'Seat test practice');
  app.db.prepare('UPDATE practices SET seats = ? WHERE id = ?').run(seats, practiceId);
  return { owner, practiceId };
}

async function inviteUrl(owner: number, email: string, role = 'clinician'): Promise<string> {
  const answer = await app.inject({
    method: 'POST',
    url: '/api/practice/invite',
    headers: bearerOf(app, owner),
    payload: { email, role },
  });
  expect(answer.statusCode).toBe(200);
  return new URL(answer.json().invite_url as string).pathname.split('/').at(-1) as string;
}

const seated = (practiceId: number) =>
  app.db
    .prepare("SELECT count(*) FROM practice_members WHERE practice_id = ? AND status = 'active'")
    .pluck()
    .get(practiceId);

const joinAsNew = (token: string, first: string) =>
  app.inject({
    method: 'POST',
    url: `/api/practice/join/${token}`,
    payload: { first_name: first, last_name: 'Joiner', password: 'correct horse battery' },
  });

describe('seats under concurrent joins', () => {
  // seats: the practice's; invited: how many race at once; expected: how many get in.
  const cases: [name: string, seats: number, invited: number, joined: number][] = [
    ['two invitations race for the last seat', 2, 2, 1],
    ['three race for two open seats', 3, 3, 2],
    ['nobody gets in when the owner holds the only seat', 1, 2, 0],
    ['everyone fits', 4, 3, 3],
  ];
  it.each(cases)('%s', async (_name, seats, invited, joined) => {
    const { owner, practiceId } = practice(seats);
    const tokens: string[] = [];
    for (let i = 0; i < invited; i += 1) tokens.push(await inviteUrl(owner, `joiner${i}@example.test`));
    const answers = await Promise.all(tokens.map((token, i) => joinAsNew(token, `J${i}`)));
    const ok = answers.filter((a) => a.statusCode === 200);
    expect(ok).toHaveLength(joined);
    for (const loser of answers.filter((a) => a.statusCode !== 200)) {
      expect(loser.statusCode).toBe(409);
      expect(loser.json().error).toBe(SEATS_FULL);
    }
    expect(seated(practiceId)).toBe(1 + joined);
    expect(seated(practiceId)).toBeLessThanOrEqual(seats);
    // A loser makes no account: they may try again once a seat is free.
    expect(app.db.prepare("SELECT count(*) FROM therapists WHERE email LIKE 'joiner%'").pluck().get()).toBe(joined);
  });

  it('accepting the same link twice seats one person once', async () => {
    const { owner, practiceId } = practice(5);
    const joiner = makeClinician(app.db);
    const email = app.db.prepare('SELECT email FROM therapists WHERE id = ?').pluck().get(joiner) as string;
    const token = await inviteUrl(owner, email);
    const join = () =>
      app.inject({ method: 'POST', url: `/api/practice/join/${token}`, headers: bearerOf(app, joiner) });
    const [first, second] = await Promise.all([join(), join()]);
    expect([first.statusCode, second.statusCode]).toEqual([200, 200]);
    expect(seated(practiceId)).toBe(2);
    // A new account with the same used link is told the link is spent.
    const reuse = await joinAsNew(token, 'Other');
    expect(reuse.statusCode).toBe(410);
    expect(reuse.json().error).toBe('This invitation is no longer available.');
    // The members' accounts now read as a group of two.
    const counts = app.db
      .prepare('SELECT practice_member_count FROM therapists WHERE id IN (?, ?)')
      .pluck()
      .all(owner, joiner);
    expect(counts).toEqual([2, 2]);
  });

  it('tells a signed-in account with another e-mail whose invitation it is', async () => {
    const { owner } = practice(5);
    const token = await inviteUrl(owner, 'right.person@example.test');
    const wrong = await app.inject({
      method: 'POST',
      url: `/api/practice/join/${token}`,
      headers: bearerOf(app, makeClinician(app.db)),
    });
    expect(wrong.statusCode).toBe(403);
    expect(wrong.json().error).toBe(
      'This invitation is for right.person@example.test. Sign out, then set it up with that email.',
    );
  });
});

describe('admin access', () => {
  function group() {
    const { owner, practiceId } = practice(6);
    const clinician = makeClinician(app.db);
    const supervisor = makeClinician(app.db);
    const staff = makeClinician(app.db);
    app.db.prepare("UPDATE therapists SET account_type = 'staff' WHERE id = ?").run(staff);
    addMember(app.db, practiceId, clinician, 'clinician');
    addMember(app.db, practiceId, supervisor, 'supervisor');
    addMember(app.db, practiceId, staff, 'admin');
    return { owner, clinician, supervisor, staff, practiceId };
  }

  it.each([
    ['owner', 200],
    ['staff', 403],
    ['supervisor', 403],
    ['clinician', 403],
  ] as const)('the policy is read and changed by the %s: %i', async (who, status) => {
    const ids = group();
    const headers = bearerOf(app, ids[who]);
    const read = await app.inject({ method: 'GET', url: '/api/practice/admin-access', headers });
    expect(read.statusCode).toBe(status);
    const write = await app.inject({
      method: 'PUT',
      url: '/api/practice/admin-access',
      headers,
      payload: { policy: { insurance: true } },
    });
    expect(write.statusCode).toBe(status);
  });

  it('opens insurance to a staff admin only after the owner records their confidentiality training', async () => {
    const { owner, staff, clinician } = group();
    makePatient(app.db, clinician, { email: 'c@example.test', insurance_payer_name: 'Aetna', diagnoses: 'F41.1' });
    await app.inject({
      method: 'PUT',
      url: '/api/practice/admin-access',
      headers: bearerOf(app, owner),
      payload: { policy: { insurance: true } },
    });
    const list = async () =>
      (await app.inject({ method: 'GET', url: '/api/practice/patients', headers: bearerOf(app, staff) })).json();
    const before = await list();
    expect(before).toMatchObject({ acknowledgement_required: true, acknowledged: false });
    expect(before.patients[0]).not.toHaveProperty('insurance_payer_name');
    await app.inject({
      method: 'POST',
      url: `/api/practice/members/${staff}/confidentiality-ack`,
      headers: bearerOf(app, owner),
    });
    const after = await list();
    expect(after.patients[0]).toMatchObject({ email: 'c@example.test', insurance_payer_name: 'Aetna' });
    expect(JSON.stringify(after)).not.toContain('F41.1');
  });
});

/** Keys that would carry clinical content: note text, risk detail, assessment answers. */
const CLINICAL =
  /^(note|note_text|content|body|subjective|objective|assessment|plan|transcript_text|risk_detail|risk_narrative|risk_screening|answers|responses|item_scores|diagnoses|presenting_concerns|safety_plan)$/;

function clinicalKeys(value: unknown, path = ''): string[] {
  if (Array.isArray(value)) return value.flatMap((v, i) => clinicalKeys(v, `${path}[${i}]`));
  if (!value || typeof value !== 'object') return [];
  return Object.entries(value).flatMap(([key, inner]) => [
    ...(CLINICAL.test(key) && inner !== null && inner !== '' ? [`${path}.${key}`] : []),
    ...clinicalKeys(inner, `${path}.${key}`),
  ]);
}

it('answers a staff admin on every console route without clinical fields', async () => {
  const demo = buildServer(testConfig({ demo: true }));
  await demo.ready();
  try {
    const staff = demo.db.prepare("SELECT id FROM therapists WHERE account_type = 'staff'").pluck().get() as number;
    const headers = bearerOf(demo, staff);
    const patient = demo.db.prepare('SELECT id FROM patients LIMIT 1').pluck().get() as number;
    const routes = routeList(demo.printRoutes({ commonPrefix: false }))
      .filter((r) => r.methods.includes('GET') && /^\/api\/practice(\/|$)/.test(r.path))
      .map((r) => r.path.replace(':id', String(patient)))
      .filter((path) => !path.includes(':'));
    expect(routes.length).toBeGreaterThan(8);
    for (const path of routes) {
      const answer = await demo.inject({ method: 'GET', url: path, headers });
      if (answer.statusCode !== 200) continue;
      expect({ path, clinical: clinicalKeys(answer.json()) }).toEqual({ path, clinical: [] });
    }
  } finally {
    await demo.close();
  }
});
