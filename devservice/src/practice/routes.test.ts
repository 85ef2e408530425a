import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { areas } from '../areas.js';
import { type Db, migrate, openDatabase, schemaOf } from '../db.js';
import { seedDemoData } from '../seed.js';
import { buildServer } from '../server.js';
import { bearerFor, bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { COSIGN_IS_CLINICAL } from '../sessions/routes.js';
import { seeders as practiceSeeders } from './seed.js';
import { addMember, CONSOLE_ONLY, dashboard, NOT_A_MEMBER, openPractice, OWNER_ONLY } from './store.js';

const NOW = new Date('2026-06-10T18:00:00Z');
const hoursAgo = (h: number) => new Date(NOW.getTime() - h * 3_600_000).toISOString();

function caseload(db: Db, therapistId: number, n: number) {
  for (let i = 0; i < n; i += 1) makePatient(db, therapistId);
}

/** An appointment with one of the clinician's clients, or a calendar block when `block` is set. */
function appointment(db: Db, therapistId: number, start: string, status = 'scheduled', block = false) {
  const client = block
    ? null
    : db.prepare('SELECT id FROM patients WHERE therapist_id = ? ORDER BY id LIMIT 1').pluck().get(therapistId);
  db.prepare(
    `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status,
       created_at, updated_at)
     VALUES (?, ?, 'individual', ?, 50, ?, ?, ?)`,
  ).run(therapistId, client ?? null, start, status, start, start);
}

function waitlisted(db: Db, therapistId: number, status = 'open') {
  db.prepare(
    'INSERT INTO waitlist (therapist_id, status, requested_duration_minutes, created_at) VALUES (?, ?, 50, ?)',
  ).run(therapistId, status, hoursAgo(5));
}

function intake(db: Db, practiceId: number, status = 'new') {
  db.prepare('INSERT INTO practice_intakes (practice_id, prospect_name, status, created_at) VALUES (?, ?, ?, ?)').run(
    practiceId,
    'Prospect',
    status,
    hoursAgo(2),
  );
}

function staff(db: Db): number {
  const id = makeClinician(db);
  db.prepare("UPDATE therapists SET account_type = 'staff', practice_role = 'admin' WHERE id = ?").run(id);
  return id;
}

describe('practice dashboard figures', () => {
  let app: FastifyInstance;
  beforeEach(() => {
    app = buildServer(testConfig());
  });
  afterEach(() => app.close());

  /** Owner O (target 10), clinician A (target 5), staff S; each case sets up the rest. */
  const cases: {
    name: string;
    setup: (db: Db, ids: { practice: number; owner: number; clinician: number }) => void;
    expected: Record<string, unknown>;
    rows?: {
      patient_count: number;
      caseload_target: number | null;
      sessions_this_week: number;
      at_capacity: boolean;
    }[];
  }[] = [
    {
      name: 'nobody seen yet and nobody waiting',
      setup: () => {},
      expected: {
        total_patients: 0,
        capacity: {
          turning_work_away: false,
          clinicians_with_capacity: 2,
          clinicians_at_capacity: 0,
          open_intakes: 0,
          waitlisted: 0,
        },
      },
    },
    {
      name: 'a typical day',
      setup: (db, { practice, owner, clinician }) => {
        caseload(db, owner, 4);
        caseload(db, clinician, 2);
        appointment(db, owner, hoursAgo(30));
        appointment(db, owner, hoursAgo(24 * 6));
        appointment(db, owner, hoursAgo(24 * 8)); // outside the seven days
        appointment(db, owner, hoursAgo(3), 'cancelled');
        appointment(db, owner, hoursAgo(4), 'no_show');
        // Neither a moved time, a request nobody confirmed nor the clinician's own block was a session.
        appointment(db, owner, hoursAgo(5), 'rescheduled');
        appointment(db, owner, hoursAgo(6), 'requested');
        appointment(db, owner, hoursAgo(7), 'scheduled', true);
        appointment(db, clinician, hoursAgo(2), 'completed');
        appointment(db, clinician, new Date(NOW.getTime() + 3_600_000).toISOString()); // not yet held
        waitlisted(db, clinician);
        waitlisted(db, owner, 'calling'); // being called about an opening, still waiting
        waitlisted(db, clinician, 'filled');
        intake(db, practice);
        intake(db, practice, 'assigned');
      },
      expected: {
        total_patients: 6,
        capacity: {
          turning_work_away: false,
          clinicians_with_capacity: 2,
          clinicians_at_capacity: 0,
          open_intakes: 1,
          waitlisted: 2,
        },
      },
      rows: [
        { patient_count: 2, caseload_target: 5, sessions_this_week: 1, at_capacity: false },
        { patient_count: 4, caseload_target: 10, sessions_this_week: 2, at_capacity: false },
      ],
    },
    {
      name: 'one clinician full, the other still open',
      setup: (db, { clinician }) => caseload(db, clinician, 5),
      expected: {
        total_patients: 5,
        capacity: {
          turning_work_away: false,
          clinicians_with_capacity: 1,
          clinicians_at_capacity: 1,
          open_intakes: 0,
          waitlisted: 0,
        },
      },
    },
    {
      name: 'everyone full or closed while people wait',
      setup: (db, { practice, owner, clinician }) => {
        caseload(db, clinician, 6);
        db.prepare('UPDATE practice_members SET accepting_new_clients = 0 WHERE therapist_id = ?').run(owner);
        intake(db, practice);
        waitlisted(db, owner);
      },
      expected: {
        total_patients: 6,
        capacity: {
          turning_work_away: true,
          clinicians_with_capacity: 0,
          clinicians_at_capacity: 1,
          open_intakes: 1,
          waitlisted: 1,
        },
      },
    },
    {
      name: 'everyone full but nobody waiting is not turning work away',
      setup: (db, { owner, clinician }) => {
        caseload(db, owner, 10);
        caseload(db, clinician, 5);
      },
      expected: {
        capacity: {
          turning_work_away: false,
          clinicians_with_capacity: 0,
          clinicians_at_capacity: 2,
          open_intakes: 0,
          waitlisted: 0,
        },
      },
    },
  ];

  it.each(cases)('$name', ({ setup, expected, rows }) => {
    const db = app.db;
    const owner = makeClinician(db);
    const clinician = makeClinician(db, { credential_type: 'associate' });
    const practice = openPractice(db, owner, 'Test Practice');
    db.prepare('UPDATE practice_members SET caseload_target = 10 WHERE therapist_id = ?').run(owner);
    addMember(db, practice, clinician, 'clinician', { caseloadTarget: 5 });
    addMember(db, practice, staff(db), 'admin');
    // Someone else's caseload and waitlist never count.
    const outsider = makeClinician(db);
    caseload(db, outsider, 3);
    waitlisted(db, outsider);
    setup(db, { practice, owner, clinician });

    const figures = dashboard(db, practice, NOW);
    expect(figures).toMatchObject({ total_members: 3, ...expected });
    // Staff are members but carry no caseload, so they are not in the table.
    expect((figures.clinician_utilization as unknown[]).length).toBe(2);
    if (rows)
      expect(figures.clinician_utilization).toEqual(
        expect.arrayContaining(rows.map((row) => expect.objectContaining(row))),
      );
  });
});

describe('who may read the practice', () => {
  let app: FastifyInstance;
  beforeEach(() => {
    app = buildServer(testConfig());
  });
  afterEach(() => app.close());
  const get = async (headers: Record<string, string>, url: string) => {
    const response = await app.inject({ method: 'GET', url: `/api${url}`, headers });
    return { status: response.statusCode, body: response.json() };
  };

  it('answers the owner and staff admins, tells members and outsiders why not', async () => {
    const db = app.db;
    const owner = makeClinician(db);
    const practice = openPractice(db, owner, 'Riverside Therapy');
    const clinician = makeClinician(db);
    addMember(db, practice, clinician, 'clinician', { caseloadTarget: 20 });
    const admin = staff(db);
    addMember(db, practice, admin, 'admin');
    const outsider = makeClinician(db);

    for (const who of [owner, admin]) {
      for (const url of [
        '/practice',
        '/practice/dashboard',
        '/practice/ai/brief',
        '/practice/intakes',
        '/practice/ops/actions',
      ]) {
        expect((await get(bearerOf(app, who), url)).status).toBe(200);
      }
    }
    expect((await get(bearerOf(app, clinician), '/practice')).body).toMatchObject({
      name: 'Riverside Therapy',
      member_count: 3,
    });
    for (const url of ['/practice/dashboard', '/practice/ai/brief', '/practice/intakes', '/practice/ops/actions']) {
      expect(await get(bearerOf(app, clinician), url)).toEqual({ status: 403, body: { error: CONSOLE_ONLY } });
      expect(await get(bearerOf(app, outsider), url)).toEqual({ status: 403, body: { error: NOT_A_MEMBER } });
    }
    expect(await get(bearerOf(app, outsider), '/practice')).toEqual({ status: 403, body: { error: NOT_A_MEMBER } });
  });

  it("lists the seats with their readiness, and only the owner records a staff admin's confidentiality training", async () => {
    const db = app.db;
    const owner = makeClinician(db);
    const practice = openPractice(db, owner, 'Riverside Therapy');
    const clinician = makeClinician(db);
    addMember(db, practice, clinician, 'clinician');
    const admin = staff(db);
    addMember(db, practice, admin, 'admin');
    const ack = (who: number, seat: number) =>
      app.inject({
        method: 'POST',
        url: `/api/practice/members/${seat}/confidentiality-ack`,
        headers: bearerOf(app, who),
      });

    const seats = (await get(bearerOf(app, admin), '/practice/members')).body.members;
    expect(seats.map((m: { role: string }) => m.role)).toEqual(['owner', expect.any(String), expect.any(String)]);
    const adminSeat = seats.find((m: { therapist_id: number }) => m.therapist_id === admin);
    expect(adminSeat).toMatchObject({ account_type: 'staff', confidentiality_acknowledged_at: null });
    expect(adminSeat.readiness.missing).toContainEqual({ key: 'confidentiality', label: expect.any(String) });
    expect((await get(bearerOf(app, clinician), '/practice/members')).status).toBe(403);

    expect((await ack(admin, admin)).json()).toEqual({ error: OWNER_ONLY });
    expect((await ack(owner, clinician)).statusCode).toBe(400);
    const recorded = (await ack(owner, admin))
      .json()
      .members.find((m: { therapist_id: number }) => m.therapist_id === admin);
    expect(recorded.confidentiality_acknowledged_at).toEqual(expect.any(String));
    expect(recorded.readiness.missing).not.toContainEqual(expect.objectContaining({ key: 'confidentiality' }));
  });

  it('gives a solo practice its own figures and a brief built from them', async () => {
    const db = app.db;
    const owner = makeClinician(db);
    openPractice(db, owner, 'Solo Practice');
    caseload(db, owner, 2);
    const me = bearerOf(app, owner);
    expect((await get(me, '/practice')).body).toMatchObject({
      name: 'Solo Practice',
      member_count: 1,
      comp_default_model: 'percent_collections',
      comp_default_split_pct: 60,
      settings_json: { brand_color: '#5746ed', intake_auto_assign: false },
    });
    const figures = (await get(me, '/practice/dashboard')).body;
    expect(figures).toMatchObject({ total_members: 1, total_patients: 2 });
    expect(figures.clinician_utilization).toEqual([
      expect.objectContaining({
        patient_count: 2,
        caseload_target: null,
        accepting_new_clients: true,
        at_capacity: false,
      }),
    ]);
    const brief = (await get(me, '/practice/ai/brief')).body;
    expect(brief.text).toContain('1 clinician has room for new clients');
    expect(brief.source).toMatch(/practice figures/);
  });

  it('opens a practice for a clinician who creates one, and only once', async () => {
    const db = app.db;
    const me = bearerOf(app, makeClinician(db));
    const create = () =>
      app.inject({ method: 'POST', url: '/api/practice/create', headers: me, payload: { name: 'New Leaf' } });
    expect((await create()).statusCode).toBe(200);
    expect((await get(me, '/practice')).body).toMatchObject({ name: 'New Leaf', member_count: 1 });
    expect((await create()).statusCode).toBe(409);
  });
});

describe('the demo practice', () => {
  let app: FastifyInstance;
  beforeEach(() => {
    app = buildServer(testConfig({ demo: true }));
  });
  afterEach(() => app.close());

  it('gives the owner a full day: capacity both ways, intakes, drafts, co-signs and booking requests', async () => {
    const owner = await bearerFor(app, 'owner@demo.nuvo.test');
    const get = async (url: string) => (await app.inject({ method: 'GET', url: `/api${url}`, headers: owner })).json();
    const figures = await get('/practice/dashboard');
    expect(figures.total_members).toBe(4);
    const statuses = figures.clinician_utilization.map(
      (row: { at_capacity: boolean; accepting_new_clients: boolean }) =>
        row.at_capacity ? 'full' : row.accepting_new_clients ? 'open' : 'closed',
    );
    expect(statuses).toEqual(expect.arrayContaining(['full', 'open', 'closed']));
    expect(figures.capacity.turning_work_away).toBe(false);
    expect(
      (await get('/practice/intakes')).intakes.filter((i: { status: string }) => i.status === 'new').length,
    ).toBeGreaterThan(2);
    expect((await get('/practice/ops/actions')).actions.length).toBe(2);
    expect((await get('/practice/cosigns')).pending.length).toBe(2);
    expect((await get('/front-desk/inquiries?status=new')).count).toBe(6);
    // The staff admin works the same practice.
    const admin = await bearerFor(app, 'staff@demo.nuvo.test');
    const staffFigures = await app.inject({ method: 'GET', url: '/api/practice/dashboard', headers: admin });
    expect(staffFigures.json().total_patients).toBe(figures.total_patients);
    // Staff co-sign nothing: they see what the practice's supervisors owe, without the notes.
    const owed = (await app.inject({ method: 'GET', url: '/api/practice/cosigns', headers: admin })).json().pending;
    expect(owed).toHaveLength(2);
    expect(owed[0]).toMatchObject({ clinician_name: 'Amir Haddad', cosigner_name: 'Omar Reyes' });
    expect(owed[0]).not.toHaveProperty('preview');
    expect((await get('/practice/ai/brief')).text).toContain('2 notes wait for co-signature');
    const cosign = (headers: Record<string, string>) =>
      app.inject({
        method: 'POST',
        url: `/api/practice/cosigns/${owed[0].session_id}/cosign`,
        headers,
        payload: { note: '' },
      });
    expect((await cosign(admin)).json()).toEqual({ error: COSIGN_IS_CLINICAL });
    expect((await cosign(owner)).statusCode).toBe(200);
    expect((await get('/practice/cosigns')).pending).toHaveLength(1);
  });
});

describe('a database from before practices were records', () => {
  let old: Db;
  afterEach(() => old.close());

  it('keeps the practice an owner opened then, which the demo practice fills rather than doubles', () => {
    const schema = schemaOf(areas);
    old = openDatabase(':memory:');
    migrate(
      old,
      schema.filter((m) => m.version < 350),
    );
    const account = (email: string, role: string | null, practice: string | null) =>
      Number(
        old
          .prepare(
            `INSERT INTO therapists (email, password_hash, first_name, last_name, credential_type, practice_role,
               practice_name, created_at) VALUES (?, 'x', 'Test', 'Owner', 'licensed', ?, ?, '2026-01-05T10:00:00Z')`,
          )
          .run(email, role, practice).lastInsertRowid,
      );
    const owner = account('owner@example.test', 'owner', 'Bayside Therapy');
    const solo = account('solo@example.test', null, null);
    const demoOwner = account('owner@demo.nuvo.test', 'owner', null);

    migrate(old, schema);
    const practiceOf = (id: number) =>
      old
        .prepare(
          `SELECT p.name, m.role FROM practice_members m JOIN practices p ON p.id = m.practice_id
           WHERE m.therapist_id = ?`,
        )
        .all(id);
    expect(practiceOf(owner)).toEqual([{ name: 'Bayside Therapy', role: 'owner' }]);
    expect(practiceOf(solo)).toEqual([]);

    expect(() => seedDemoData(old, practiceSeeders)).not.toThrow();
    expect(practiceOf(demoOwner)).toEqual([{ name: 'Harborview Counseling Collective', role: 'owner' }]);
  });
});
