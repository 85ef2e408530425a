import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, testConfig } from '../testing.js';

let app: FastifyInstance;
let headers: Record<string, string>;
let therapistId: number;
beforeEach(() => {
  app = buildServer(testConfig());
  therapistId = makeClinician(app.db, { credential_type: 'trainee' });
  headers = bearerOf(app, therapistId);
});
afterEach(() => app.close());

async function profile(today = '2026-03-16') {
  return (await app.inject({ method: 'GET', url: `/api/hours/profile?today=${today}`, headers })).json();
}

const applySummary = (rows: { category_id: number; hours: number }[]) =>
  app.inject({
    method: 'POST',
    url: '/api/hours/import-summary-apply',
    headers,
    payload: { as_of_date: '2026-03-01', rows },
  });

describe('hours log', () => {
  it('adds an entry on the clinician day sent, and the totals move', async () => {
    const { categories } = await profile();
    const direct = categories.find((c: { bucket: string }) => c.bucket === 'direct');
    const added = await app.inject({
      method: 'POST',
      url: '/api/hours/entries',
      headers,
      payload: { entry_date: '2026-03-16', category_id: direct.id, hours: 1.5, title: 'Evening session' },
    });
    expect(added.statusCode).toBe(201);
    const after = await profile();
    expect(after.totals.this_day.perBucket.find((b: { bucket: string }) => b.bucket === 'direct').logged).toBe(1.5);
    expect(after.totals.entry_count).toBe(1);
    // The next day's profile no longer counts it as today.
    expect((await profile('2026-03-17')).totals.this_day.perBucket[0].logged).toBe(0);
  });

  it('keeps a day to 24 hours of logged work, whichever way the hours arrive', async () => {
    const { categories } = await profile();
    const category_id = categories[0].id;
    const post = (url: string, payload: object) => app.inject({ method: 'POST', url, headers, payload });
    const entry = (hours: number, entry_date = '2026-03-16') => ({ entry_date, category_id, hours });
    expect((await post('/api/hours/entries', entry(10))).statusCode).toBe(201);
    expect((await post('/api/hours/entries', entry(10))).statusCode).toBe(201);
    const over = await post('/api/hours/entries', entry(5));
    expect([over.statusCode, over.json().error]).toEqual([
      400,
      'That would make 2026-03-16 more than 24 hours (20 already logged). Check the hours for that day.',
    ]);
    // A batch that passes the day is refused whole; another day is its own.
    const batch = await post('/api/hours/entries/bulk', { entries: [entry(3, '2026-03-17'), entry(22, '2026-03-17')] });
    expect(batch.statusCode).toBe(400);
    expect(
      (await profile('2026-03-17')).totals.this_day.perBucket.reduce(
        (n: number, b: { logged: number }) => n + b.logged,
        0,
      ),
    ).toBe(0);
    // Changing an entry counts the day without its old hours.
    const first = (await post('/api/hours/entries', entry(4, '2026-03-18'))).json().entry;
    const grown = await app.inject({
      method: 'PATCH',
      url: `/api/hours/entries/${first.id}`,
      headers,
      payload: entry(24, '2026-03-18'),
    });
    expect(grown.statusCode).toBe(200);
    // Totals brought in from another tracker are not a day's work.
    expect((await applySummary([{ category_id, hours: 300 }])).statusCode).toBeLessThan(300);
    expect((await post('/api/hours/entries', entry(8, '2026-03-01'))).statusCode).toBe(201);
  });

  it.each([
    [{ entry_date: '2026-03-16', hours: 0 }, 'Hours must be more than 0 and at most 24.'],
    [{ entry_date: '2026-03-16', hours: 25 }, 'Hours must be more than 0 and at most 24.'],
    [{ entry_date: '16/03/2026', hours: 1 }, 'The date must be a day (YYYY-MM-DD).'],
    [{ entry_date: '2026-03-16', hours: 1, category_id: 99999 }, 'That category is not in your log.'],
    [{ entry_date: '2026-03-16', hours: 1, start_time: '25:00' }, '"start_time" must be a time (HH:MM).'],
  ])('refuses %j', async (fields, sentence) => {
    const { categories } = await profile();
    const response = await app.inject({
      method: 'POST',
      url: '/api/hours/entries',
      headers,
      payload: { category_id: categories[0].id, ...fields },
    });
    expect(response.statusCode).toBe(400);
    expect(response.json().error).toBe(sentence);
  });

  it('answers a repeated idempotency key with the first answer and stores the entry once', async () => {
    const { categories } = await profile();
    const send = (key: string, hours = 1) =>
      app.inject({
        method: 'POST',
        url: '/api/hours/entries',
        headers: { ...headers, 'idempotency-key': key },
        payload: { entry_date: '2026-03-16', category_id: categories[0].id, hours, source: 'offline_queue' },
      });
    const first = await send('q_abc_12345678');
    const again = await send('q_abc_12345678');
    expect(again.statusCode).toBe(first.statusCode);
    expect(again.json()).toEqual(first.json());
    expect(again.headers['idempotent-replayed']).toBe('true');
    expect((await profile()).totals.entry_count).toBe(1);
    // Another account's key space is its own.
    const other = bearerOf(app, makeClinician(app.db));
    const theirs = await app.inject({
      method: 'POST',
      url: '/api/hours/entries/bulk',
      headers: { ...other, 'idempotency-key': 'q_abc_12345678' },
      payload: { entries: [] },
    });
    expect(theirs.statusCode).toBe(400);
    // A refused call is not remembered: corrected, the same key goes through.
    expect((await send('k-2', 30)).statusCode).toBe(400);
    expect((await send('k-2', 3)).statusCode).toBe(201);
    expect((await send('bad key!')).statusCode).toBe(400);
  });

  it('answers an entry with a known source reference with the stored one', async () => {
    const { categories } = await profile();
    const payload = {
      entry_date: '2026-03-16',
      category_id: categories[0].id,
      hours: 1,
      source: 'session_auto',
      source_ref: 'session-day-4-2026-03-16',
    };
    expect((await app.inject({ method: 'POST', url: '/api/hours/entries', headers, payload })).statusCode).toBe(201);
    const again = await app.inject({ method: 'POST', url: '/api/hours/entries', headers, payload });
    expect(again.statusCode).toBe(200);
    expect(again.json().created).toBe(false);
  });

  it('saves many entries at once, or none when one row is bad', async () => {
    const { categories } = await profile();
    const row = (entry_date: string, hours: number) => ({ entry_date, hours, category_id: categories[0].id });
    const bad = await app.inject({
      method: 'POST',
      url: '/api/hours/entries/bulk',
      headers,
      payload: { entries: [row('2026-03-01', 1), row('2026-03-02', 0)] },
    });
    expect(bad.statusCode).toBe(400);
    expect(bad.json().error).toBe('Row 2: Hours must be more than 0 and at most 24.');
    const good = await app.inject({
      method: 'POST',
      url: '/api/hours/entries/bulk',
      headers,
      payload: { entries: [row('2026-02-28', 1), row('2026-03-01', 2)] },
    });
    expect(good.statusCode).toBe(201);
    const march = await app.inject({ method: 'GET', url: '/api/hours/calendar?month=2026-03', headers });
    expect(march.json().days).toEqual([{ date: '2026-03-01', hours: 2 }]);
  });

  it('shares a totals summary by link until it is revoked or expires', async () => {
    const { categories } = await profile();
    await app.inject({
      method: 'POST',
      url: '/api/hours/entries',
      headers,
      payload: { entry_date: '2026-03-16', category_id: categories[0].id, hours: 2, note: 'Client J. disclosed…' },
    });
    const link = (
      await app.inject({
        method: 'POST',
        url: '/api/hours/share',
        headers,
        payload: { label: 'Dr. Patel', expires_in_days: 30 },
      })
    ).json();
    expect(link.token).toMatch(/^[A-Za-z0-9_-]{32}$/);
    expect((await profile()).share_links).toEqual([expect.objectContaining({ id: link.id, label: 'Dr. Patel' })]);

    const shared = await app.inject({ method: 'GET', url: `/api/hours-share/${link.token}` });
    expect(shared.statusCode).toBe(200);
    expect(shared.json()).toMatchObject({ therapist_name: expect.stringContaining('Test'), label: 'Dr. Patel' });
    expect(shared.body).not.toContain('disclosed');

    expect((await app.inject({ method: 'DELETE', url: `/api/hours/share/${link.id}`, headers })).statusCode).toBe(200);
    const revoked = await app.inject({ method: 'GET', url: `/api/hours-share/${link.token}` });
    expect(revoked.statusCode).toBe(410);
    expect(revoked.json().error).toBe('This share link has expired.');

    const old = (await app.inject({ method: 'POST', url: '/api/hours/share', headers, payload: {} })).json();
    app.db.prepare("UPDATE hours_share_links SET expires_at = '2000-01-01T00:00:00.000Z' WHERE id = ?").run(old.id);
    expect((await app.inject({ method: 'GET', url: `/api/hours-share/${old.token}` })).statusCode).toBe(410);
    expect((await app.inject({ method: 'GET', url: '/api/hours-share/unknown' })).statusCode).toBe(404);
  });

  it('exports the log as CSV only to its owner', async () => {
    expect((await app.inject({ method: 'GET', url: '/api/hours/export.csv' })).statusCode).toBe(401);
    const csv = await app.inject({ method: 'GET', url: '/api/hours/export.csv', headers });
    expect(csv.headers['content-type']).toContain('text/csv');
    expect(csv.body.split('\r\n')[0]).toBe('date,category,site,hours,start,end,title,note,provider,source');
  });

  it('prints the summary with every stored text escaped', async () => {
    const { categories } = await profile();
    await app.inject({
      method: 'PATCH',
      url: `/api/hours/categories/${categories[0].id}`,
      headers,
      payload: { name: '<img src=x onerror=alert(1)>', goal_hours: 10, goal_type: 'min' },
    });
    await app.inject({
      method: 'POST',
      url: '/api/hours/entries',
      headers,
      payload: { entry_date: '2026-03-16', category_id: categories[0].id, hours: 2 },
    });
    const html = await app.inject({ method: 'GET', url: '/api/hours/export.html?today=2026-03-16', headers });
    expect(html.headers['content-type']).toContain('text/html');
    expect(html.body).toContain('&lt;img src=x onerror=alert(1)&gt;');
    expect(html.body).not.toContain('<img');
    expect(html.body).toContain('<th>2026-03</th>');
  });

  it('tops up only the missing hours from a totals summary', async () => {
    const { categories } = await profile();
    const apply = await applySummary([
      { category_id: categories[0].id, hours: 20 },
      { category_id: categories[1].id, hours: 0 },
    ]);
    expect(apply.json()).toEqual({ added: 1 });
    const cleared = await app.inject({
      method: 'POST',
      url: '/api/hours/imports/clear',
      headers,
      payload: { sources: ['import_summary'] },
    });
    expect(cleared.json()).toEqual({ deleted: 1, hours: 20 });
  });

  it('leaves a deletion in the history of every imported entry it clears, and keeps hand-logged ones', async () => {
    const { categories } = await profile();
    const kept = await app.inject({
      method: 'POST',
      url: '/api/hours/entries',
      headers,
      payload: { entry_date: '2026-03-02', category_id: categories[0].id, hours: 2, title: 'By hand' },
    });
    await applySummary([
      { category_id: categories[0].id, hours: 20 },
      { category_id: categories[1].id, hours: 3.5 },
    ]);
    const imported = (await app.inject({ method: 'GET', url: '/api/hours/entries?limit=50', headers }))
      .json()
      .entries.filter((entry: { source: string | null }) => entry.source === 'import_summary');
    expect(imported).toHaveLength(2);
    const cleared = await app.inject({ method: 'POST', url: '/api/hours/imports/clear', headers, payload: {} });
    expect(cleared.json()).toEqual({ deleted: 2, hours: 23.5 });

    const deleted = (await app.inject({ method: 'GET', url: '/api/hours/entries/deleted', headers })).json().deleted;
    expect(deleted.map((row: { entry_id: number }) => row.entry_id).sort()).toEqual(
      imported.map((row: { id: number }) => row.id).sort(),
    );
    for (const entry of imported) {
      const history = (
        await app.inject({ method: 'GET', url: `/api/hours/entries/${entry.id}/history`, headers })
      ).json().history;
      expect(history).toEqual([expect.objectContaining({ change_type: 'delete', after: null })]);
      expect(history[0].before.hours).toBe(entry.hours);
    }
    const left = (await app.inject({ method: 'GET', url: '/api/hours/entries?limit=50', headers })).json().entries;
    expect(left.map((entry: { id: number }) => entry.id)).toEqual([kept.json().entry.id]);
  });
});

describe('client calls and submission reminders', () => {
  it('counts a call as direct hours from the threshold on, and follows threshold changes', async () => {
    const call = (minutes: number) =>
      app.inject({
        method: 'POST',
        url: '/api/hours/calls',
        headers,
        payload: { call_date: '2026-03-16', minutes, client_label: 'J.R.' },
      });
    expect((await call(14)).statusCode).toBe(201);
    expect((await call(15)).statusCode).toBe(201);
    expect((await call(0)).json().error).toBe('Enter how many minutes the call lasted.');
    const calls = (await app.inject({ method: 'GET', url: '/api/hours/calls', headers })).json();
    expect(calls).toMatchObject({
      threshold: 15,
      counted_hours: 0.25,
      counted_count: 1,
      uncounted_minutes: 14,
      uncounted_count: 1,
    });
    const direct = (p: { totals: { all_time: { perBucket: { bucket: string; logged: number }[] } } }) =>
      p.totals.all_time.perBucket.find((b) => b.bucket === 'direct')?.logged;
    expect(direct(await profile())).toBe(0.25);
    await app.inject({ method: 'POST', url: '/api/hours/calls/threshold', headers, payload: { minutes: 10 } });
    expect(direct(await profile())).toBe(0.48);
    await app.inject({ method: 'DELETE', url: `/api/hours/calls/${calls.calls[0].id}`, headers });
    expect((await app.inject({ method: 'GET', url: '/api/hours/calls', headers })).json().calls).toHaveLength(1);
  });

  it('reminds before a submission is due and moves the due date once submitted', async () => {
    const added = await app.inject({
      method: 'POST',
      url: '/api/hours/submissions?today=2026-03-16',
      headers,
      payload: { label: 'Practicum site', cadence_type: 'interval', interval_days: 2 },
    });
    const id = added.json().id;
    expect((await profile('2026-03-16')).submissions[0]).toMatchObject({
      label: 'Practicum site',
      next_due: '2026-03-18',
      days_until_due: 2,
      urgency: 'soon',
    });
    expect((await profile('2026-03-20')).submissions[0]).toMatchObject({ days_until_due: -2, urgency: 'overdue' });
    await app.inject({
      method: 'POST',
      url: `/api/hours/submissions/${id}/mark-submitted?today=2026-03-20`,
      headers,
      payload: {},
    });
    expect((await profile('2026-03-20')).submissions[0]).toMatchObject({ next_due: '2026-03-22' });
    await app.inject({
      method: 'POST',
      url: '/api/hours/submissions?today=2026-03-16',
      headers,
      payload: { label: 'University', cadence_type: 'monthly_end' },
    });
    expect(
      (await profile('2026-03-16')).submissions.find((s: { label: string }) => s.label === 'University').next_due,
    ).toBe('2026-03-31');
  });
});

describe('sites, edit history and the target date', () => {
  const post = (url: string, payload: object, as = headers) =>
    app.inject({ method: 'POST', url, headers: as, payload });

  it('files entries under sites and totals each site from its start date', async () => {
    const clinic = await post('/api/hours/sites', {
      name: 'Riverside Clinic',
      color: 'teal',
      start_date: '2026-03-01',
    });
    expect(clinic.statusCode).toBe(201);
    // No colour sent: the next one in the rotation.
    const school = (await post('/api/hours/sites', { name: 'Lincoln High' })).json();
    expect(school.color).toBe('indigo');
    const twin = await post('/api/hours/sites', { name: '  riverside clinic ' });
    expect(twin.statusCode).toBe(409);
    expect(twin.json().error).toBe('A site with this name is already in your log.');

    const { categories } = await profile();
    const add = (entry_date: string, hours: number, site_id: unknown) =>
      post('/api/hours/entries', { entry_date, hours, category_id: categories[0].id, site_id });
    expect((await add('2026-03-16', 2, clinic.json().id)).statusCode).toBe(201);
    expect((await add('2026-02-27', 1, clinic.json().id)).statusCode).toBe(201);
    expect((await add('2026-03-10', 0.5, school.id)).statusCode).toBe(201);
    const otherSite = (await post('/api/hours/sites', { name: 'Theirs' }, bearerOf(app, makeClinician(app.db)))).json();
    const refused = await add('2026-03-16', 1, otherSite.id);
    expect(refused.statusCode).toBe(400);
    expect(refused.json().error).toBe('That site is not in your log.');

    const after = await profile();
    expect(after.sites.map((site: { name: string }) => site.name)).toEqual(['Riverside Clinic', 'Lincoln High']);
    expect(after.totals.all_time.perSite).toEqual([
      { site_id: clinic.json().id, logged: 2, before_start: 1 },
      { site_id: school.id, logged: 0.5, before_start: 0 },
    ]);
    expect(after.totals.this_day.perSite[0].logged).toBe(2);

    // Archived, the site leaves the list but its entries keep its name.
    expect((await app.inject({ method: 'DELETE', url: `/api/hours/sites/${school.id}`, headers })).statusCode).toBe(
      200,
    );
    expect((await profile()).sites).toHaveLength(1);
    const { entries } = (await app.inject({ method: 'GET', url: '/api/hours/entries', headers })).json();
    expect(entries.find((e: { site_id: number }) => e.site_id === school.id).site_name).toBe('Lincoln High');
  });

  it('keeps what an entry held before each edit and its deletion, for its owner only', async () => {
    const { categories } = await profile();
    const site = (await post('/api/hours/sites', { name: 'Clinic' })).json();
    const entry = (
      await post('/api/hours/entries', {
        entry_date: '2026-03-16',
        hours: 1,
        category_id: categories[0].id,
        title: 'Intake',
      })
    ).json().entry;
    const history = async (as = headers) =>
      app.inject({ method: 'GET', url: `/api/hours/entries/${entry.id}/history`, headers: as });
    expect((await history()).json().history).toEqual([]);

    const patch = (payload: object) =>
      app.inject({ method: 'PATCH', url: `/api/hours/entries/${entry.id}`, headers, payload });
    const same = { entry_date: '2026-03-16', hours: 1, category_id: categories[0].id, title: 'Intake' };
    await patch(same);
    expect((await history()).json().history).toEqual([]);
    await patch({ ...same, hours: 1.5, site_id: site.id });
    await app.inject({ method: 'DELETE', url: `/api/hours/entries/${entry.id}`, headers });

    const items = (await history()).json().history;
    expect(items.map((item: { change_type: string }) => item.change_type)).toEqual(['delete', 'update']);
    expect(items[1].before).toMatchObject({ hours: 1, site_id: null, title: 'Intake' });
    expect(items[1].after).toMatchObject({ hours: 1.5, site_id: site.id, title: 'Intake' });
    expect(items[0].after).toBeNull();
    expect(items[1].changed_by_name).toBeTruthy();
    expect(Date.parse(items[1].changed_at)).not.toBeNaN();
    expect((await history(bearerOf(app, makeClinician(app.db)))).statusCode).toBe(404);
  });

  it('lists deleted entries with what they held, and never hands their ids to new entries', async () => {
    const { categories } = await profile();
    const add = async (title: string) =>
      (
        await post('/api/hours/entries', { entry_date: '2026-03-16', hours: 1, category_id: categories[0].id, title })
      ).json().entry;
    await add('Kept');
    const gone = await add('Group session');
    await app.inject({ method: 'DELETE', url: `/api/hours/entries/${gone.id}`, headers });

    const deleted = (await app.inject({ method: 'GET', url: '/api/hours/entries/deleted', headers })).json().deleted;
    expect(deleted).toEqual([
      expect.objectContaining({
        entry_id: gone.id,
        entry: expect.objectContaining({ title: 'Group session', hours: 1 }),
      }),
    ]);
    // The deleted entry held the highest id: the next entry must not take it over with its history.
    const next = await add('New');
    expect(next.id).toBeGreaterThan(gone.id);
    const history = await app.inject({ method: 'GET', url: `/api/hours/entries/${next.id}/history`, headers });
    expect(history.json().history).toEqual([]);
    const theirs = bearerOf(app, makeClinician(app.db));
    expect((await app.inject({ method: 'GET', url: '/api/hours/entries/deleted', headers: theirs })).json()).toEqual({
      deleted: [],
    });
  });

  it('breaks the share page and the printable summary down by site, archived placements included', async () => {
    const clinic = (await post('/api/hours/sites', { name: 'Riverside <Clinic>', start_date: '2026-03-01' })).json();
    const school = (await post('/api/hours/sites', { name: 'Lincoln High' })).json();
    const empty = (await post('/api/hours/sites', { name: 'Old placement' })).json();
    const { categories } = await profile();
    const add = (entry_date: string, hours: number, site_id: number) =>
      post('/api/hours/entries', { entry_date, hours, category_id: categories[0].id, site_id });
    await add('2026-03-10', 2, clinic.id);
    await add('2026-02-20', 1, clinic.id);
    await add('2026-01-12', 3, school.id);
    await app.inject({ method: 'DELETE', url: `/api/hours/sites/${school.id}`, headers });
    await app.inject({ method: 'DELETE', url: `/api/hours/sites/${empty.id}`, headers });

    const link = (await post('/api/hours/share', { label: 'Supervisor' })).json();
    const shared = (await app.inject({ method: 'GET', url: `/api/hours-share/${link.token}` })).json();
    expect(shared.sites).toEqual([
      expect.objectContaining({ name: 'Riverside <Clinic>', all_time: 2, before_start: 1, archived: false }),
      expect.objectContaining({ name: 'Lincoln High', all_time: 3, this_month: 0, archived: true }),
    ]);
    const html = (await app.inject({ method: 'GET', url: '/api/hours/export.html?today=2026-03-16', headers })).body;
    expect(html).toContain('<h2>By site</h2>');
    expect(html).toContain('<th>Riverside &lt;Clinic&gt;</th><td>2026-03-01</td><td>2</td><td>2</td><td>1</td>');
    expect(html).toContain('Lincoln High (archived)');
    expect(html).not.toContain('Old placement');
  });

  it('sets and clears the target date, which the pace insights measure against', async () => {
    const { categories } = await profile();
    const direct = categories.find((c: { bucket: string; goal_type: string }) => c.bucket === 'direct');
    expect((await profile()).insights[0]).toMatchObject({ kind: 'pace_unknown', projected_finish: null });
    for (let day = 1; day <= 14; day += 1) {
      await post('/api/hours/entries', {
        entry_date: `2026-03-${String(day + 2).padStart(2, '0')}`,
        hours: 2,
        category_id: direct.id,
      });
    }
    expect((await post('/api/hours/target-date', { target_completion_date: '2026-04-01' })).statusCode).toBe(200);
    const behind = await profile();
    expect(behind.target_completion_date).toBe('2026-04-01');
    expect(behind.insights[0]).toMatchObject({
      kind: 'behind',
      category_id: direct.id,
      category_name: direct.name,
      per_day: 2,
    });
    expect((await post('/api/hours/target-date', { target_completion_date: 'soon' })).statusCode).toBe(400);
    await post('/api/hours/target-date', { target_completion_date: '' });
    const cleared = await profile();
    expect(cleared.target_completion_date).toBeNull();
    expect(cleared.insights.find((i: { category_id: number }) => i.category_id === direct.id).kind).toBe('projected');
  });
});

describe('hours demo logs', () => {
  it('gives the trainee and the associate months of entries', async () => {
    const demo = buildServer(testConfig({ demo: true }));
    try {
      for (const email of ['trainee@demo.nuvo.test', 'associate@demo.nuvo.test']) {
        const row = demo.db
          .prepare(
            'SELECT COUNT(*) AS n, MIN(entry_date) AS first FROM hours_entries e JOIN therapists t ON t.id = e.therapist_id WHERE t.email = ?',
          )
          .get(email) as { n: number; first: string };
        expect(row.n).toBeGreaterThan(100);
      }
    } finally {
      await demo.close();
    }
  });
});

describe('who may change a site', () => {
  it.each([
    ['another clinician', () => bearerOf(app, makeClinician(app.db)), 404],
    ['no session', () => ({}), 401],
  ])('refuses %s', async (_, who, status) => {
    const site = (
      await app.inject({ method: 'POST', url: '/api/hours/sites', headers, payload: { name: 'Riverside' } })
    ).json();
    const as = who();
    const calls = [
      app.inject({ method: 'PATCH', url: `/api/hours/sites/${site.id}`, headers: as, payload: { name: 'Taken' } }),
      app.inject({ method: 'DELETE', url: `/api/hours/sites/${site.id}`, headers: as }),
    ];
    for (const answer of await Promise.all(calls)) expect(answer.statusCode).toBe(status);
    expect((await profile()).sites).toEqual([expect.objectContaining({ id: site.id, name: 'Riverside' })]);
  });
});
