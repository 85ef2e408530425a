import { afterEach, describe, expect, it, vi } from 'vitest';
import { issueSession } from '../auth/sessions.js';
import { linkChart } from '../portal/charts.js';
import { events } from './timeline.js';
import { addDays, addYears, clinicianToday } from '../shared/clinicianDay.js';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';

const server = testServer();
afterEach(() => vi.useRealTimers());

function clinicianIn(zone: string) {
  const id = makeClinician(server.app.db);
  server.app.db.prepare('UPDATE therapists SET preferred_timezone = ? WHERE id = ?').run(zone, id);
  return { id, headers: bearerOf(server.app, id) };
}

describe('releases of information', () => {
  it.each([
    // The release's last day is 2026-03-10; the instant is when the clinician looks.
    ['America/Los_Angeles', '2026-03-10T05:30:00Z', 'active'], // 21:30 on the 9th in Los Angeles
    ['America/Los_Angeles', '2026-03-10T08:05:00Z', 'expired'], // 00:05 on the 10th
    ['Asia/Tokyo', '2026-03-09T23:30:00Z', 'expired'], // 08:30 on the 10th in Tokyo
    ['Asia/Tokyo', '2026-03-09T14:00:00Z', 'active'], // 23:00 on the 9th
  ])('in %s at %s a release ending on the 10th reads %s', async (zone, instant, expected) => {
    const { id, headers } = clinicianIn(zone);
    const patient = makePatient(server.app.db, id);
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-02-01T12:00:00Z') });
    const added = await server.call(headers, 'POST', `/patients/${patient.id}/contacts`, {
      name: 'Dr. Anand',
      contact_type: 'psychiatrist',
    });
    const contactId = (added.json() as { contact: { id: number } }).contact.id;
    await server.call(headers, 'PATCH', `/patients/${patient.id}/contacts/${contactId}`, {
      roi_status: 'active',
      roi_expires_on: '2026-03-10',
    });
    vi.setSystemTime(new Date(instant));
    const list = (await server.call(headers, 'GET', `/patients/${patient.id}/contacts`)).json() as {
      contacts: { roi_status: string }[];
    };
    expect(list.contacts[0]?.roi_status).toBe(expected);
  });

  it('keeps a revoked release revoked, and refuses granting one that has already ended', async () => {
    const { id, headers } = clinicianIn('America/Los_Angeles');
    const patient = makePatient(server.app.db, id);
    const today = clinicianToday(server.app.db, id);
    const contact = (
      await server.call(headers, 'POST', `/patients/${patient.id}/contacts`, { name: 'School' })
    ).json() as { contact: { id: number } };
    const url = `/patients/${patient.id}/contacts/${contact.contact.id}`;
    const stale = await server.call(headers, 'PATCH', url, { roi_status: 'active', roi_expires_on: today });
    expect(stale.statusCode).toBe(400);
    await server.call(headers, 'PATCH', url, { roi_status: 'active', roi_expires_on: addDays(today, 30) });
    const revoked = await server.call(headers, 'PATCH', url, { roi_status: 'revoked' });
    expect(revoked.json()).toMatchObject({ contact: { roi_status: 'revoked' } });
  });
});

describe('guardian portal access', () => {
  it.each([
    ['turned 18 today', (today: string) => addYears(today, -18), true],
    ['turns 18 tomorrow', (today: string) => addYears(addDays(today, 1), -18), false],
    ['no date of birth on the chart', () => '', false],
  ])('a client who %s: review needed = %s', async (_case, dob, expected) => {
    const { id, headers } = clinicianIn('America/Los_Angeles');
    const db = server.app.db;
    const today = clinicianToday(db, id);
    const patient = makePatient(db, id, dob(today) ? { date_of_birth: dob(today) } : {});
    const parent = Number(
      db
        .prepare(
          "INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES (?, 'x', 'Pat Parent', '')",
        )
        .run(`parent-${patient.id}@example.test`).lastInsertRowid,
    );
    linkChart(db, parent, patient.id, false);
    const access = (await server.call(headers, 'GET', `/patients/${patient.id}/portal-access`)).json() as {
      grants: { review_needed: boolean; display_name: string }[];
      needs_review: boolean;
      age_unknown: boolean;
    };
    expect(access.grants).toHaveLength(1);
    expect(access.grants[0]?.review_needed).toBe(expected);
    expect(access.needs_review).toBe(expected);
    expect(access.age_unknown).toBe(dob(today) === '');
  });

  it('shares a chart only with a portal login of the same caseload', async () => {
    const { id, headers } = clinicianIn('America/Los_Angeles');
    const other = makeClinician(server.app.db);
    const db = server.app.db;
    const child = makePatient(db, id);
    const account = (name: string, home: number) => {
      const accountId = Number(
        db
          .prepare("INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES (?, 'x', ?, '')")
          .run(`${name}@example.test`, name).lastInsertRowid,
      );
      linkChart(db, accountId, home, true);
      return accountId;
    };
    const mine = account('mine', makePatient(db, id).id);
    const theirs = account('theirs', makePatient(db, other).id);
    expect(
      (await server.call(headers, 'POST', `/patients/${child.id}/portal-access`, { account_id: theirs })).statusCode,
    ).toBe(404);
    expect(
      (await server.call(headers, 'POST', `/patients/${child.id}/portal-access`, { account_id: mine })).statusCode,
    ).toBe(204);
    // The shared chart is now one the login may act for in the portal.
    const client = { ...headers, authorization: `Bearer ${issueSession(server.app, 'client', mine).token}` };
    const flags = await server.call(
      { ...client, 'x-nuvo-active-patient': String(child.id) },
      'GET',
      '/client-portal/forms',
    );
    expect(flags.statusCode).toBe(200);
  });
});

describe('chart records', () => {
  it('asks for a label on a custom flag, and answers another clinician as if the chart did not exist', async () => {
    const { id, headers } = clinicianIn('America/Los_Angeles');
    const patient = makePatient(server.app.db, id);
    const custom = await server.call(headers, 'POST', `/patients/${patient.id}/flags`, { flag_type: 'custom' });
    expect(custom.json()).toMatchObject({ error: 'Enter a label for the custom flag' });
    const stranger = clinicianIn('Asia/Tokyo');
    expect((await server.call(stranger.headers, 'GET', `/patients/${patient.id}/flags`)).statusCode).toBe(404);
    expect(
      (await server.call(stranger.headers, 'POST', `/patients/${patient.id}/flags`, { flag_type: 'high_risk' }))
        .statusCode,
    ).toBe(404);
  });

  it('shows a link and its roles from both charts', async () => {
    const { id, headers } = clinicianIn('America/Los_Angeles');
    const [teen, mother] = [makePatient(server.app.db, id), makePatient(server.app.db, id)];
    const link = (
      await server.call(headers, 'POST', `/patients/${teen.id}/relationships`, {
        other_patient_id: mother.id,
        relationship_type: 'child',
      })
    ).json() as {
      relationship: { id: number };
    };
    await server.call(headers, 'PATCH', `/patients/${teen.id}/relationships/${link.relationship.id}`, {
      roles: { guardian: 'other', payer: 'other' },
    });
    const fromMother = (await server.call(headers, 'GET', `/patients/${mother.id}/relationships`)).json() as {
      relationships: Record<string, unknown>[];
    };
    expect(fromMother.relationships[0]).toMatchObject({
      other_patient_id: teen.id,
      roles: { guardian: 'self', payer: 'self', consent_signer: null },
      other_is_guardian: false,
    });
    expect(
      (await server.call(headers, 'POST', `/patients/${mother.id}/relationships`, { other_patient_id: teen.id }))
        .statusCode,
    ).toBe(409);
  });
});

describe('supervision items about a client', () => {
  it('lists a supervisee’s items about the chart, newest first, to them only', async () => {
    const { id, headers } = clinicianIn('America/Los_Angeles');
    const patient = makePatient(server.app.db, id);
    for (const title of ['First question', 'Second question'])
      await server.call(headers, 'POST', '/agent/trainee/supervision-items', {
        title,
        details: 'Details',
        patient_id: patient.id,
        source: 'manual',
      });
    const items = (
      await server.call(headers, 'GET', `/agent/trainee/supervision-items?patient_id=${patient.id}`)
    ).json() as { items: { title: string }[] };
    expect(items.items.map((i) => i.title)).toEqual(['Second question', 'First question']);
    const stranger = clinicianIn('America/Los_Angeles');
    expect(
      (await server.call(stranger.headers, 'GET', `/agent/trainee/supervision-items?patient_id=${patient.id}`))
        .statusCode,
    ).toBe(404);
  });
});

describe('chart timeline entries', () => {
  it('places a release that ran out at the start of its last day in the clinician’s zone', async () => {
    const { id, headers } = clinicianIn('Asia/Tokyo');
    const patient = makePatient(server.app.db, id);
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-02-01T12:00:00Z') });
    const added = (
      await server.call(headers, 'POST', `/patients/${patient.id}/contacts`, { name: 'Dr. Anand' })
    ).json() as { contact: { id: number } };
    await server.call(headers, 'PATCH', `/patients/${patient.id}/contacts/${added.contact.id}`, {
      roi_status: 'active',
      roi_expires_on: '2026-03-10',
    });
    vi.setSystemTime(new Date('2026-03-09T23:30:00Z'));
    await server.call(headers, 'POST', `/patients/${patient.id}/flags`, { flag_type: 'no_voicemail' });
    const list = events(server.app.db, patient.id);
    expect(list.find((e) => e.action === 'roi_expired')?.createdAt).toBe('2026-03-09T15:00:00.000Z');
    expect(list.find((e) => e.action === 'roi_granted')?.createdAt).toBe('2026-01-31T15:00:00.000Z');
    expect(list.map((e) => e.action)).toContain('flag_added');
  });
});
