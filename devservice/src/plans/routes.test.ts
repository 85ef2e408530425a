import { beforeEach, describe, expect, it } from 'vitest';
import { responses } from '../assessments/seed.js';
import { administer } from '../assessments/store.js';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';
import { ARCHIVED_LOCKED, SIGNED_LOCKED } from './store.js';

const server = testServer();
let therapist: number;
let headers: Record<string, string>;
let patientId: number;

const PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

beforeEach(() => {
  therapist = makeClinician(server.app.db);
  headers = bearerOf(server.app, therapist);
  patientId = makePatient(server.app.db, therapist, { treatment_goals: 'Sleep through the night; return to work' }).id;
});

const call = (method: 'GET' | 'POST' | 'PUT' | 'DELETE', url: string, payload?: object) =>
  server.call(headers, method, url, payload);
const view = async () => (await call('GET', `/treatment-plans/${patientId}`)).json();

async function planWithGoal() {
  const plan = (
    await call('POST', '/treatment-plans', { patient_id: patientId, summary: 'Low mood after a move.' })
  ).json().plan;
  const goal = (
    await call('POST', `/treatment-plans/${plan.id}/goals`, {
      goal_text: 'Reduce depressive symptoms',
      target_metric: 'PHQ-9 below 5',
      linked_assessment_type: 'phq9',
      interventions: ['Behavioral activation'],
    })
  ).json();
  return { plan, goal };
}

describe('plan lifecycle', () => {
  it('goes from draft to signed to a new unlocked version, keeping the signed one on record', async () => {
    const { plan, goal } = await planWithGoal();
    expect((await view()).plan).toMatchObject({ id: plan.id, status: 'open', signed_at: null });

    expect(
      (
        await call('POST', `/treatment-plans/${plan.id}/sign`, {
          signer_name: 'Dr. Test',
          signature: 'data:image/png;base64,aGVsbG8=',
        })
      ).statusCode,
    ).toBe(400);
    expect(
      (await call('POST', `/treatment-plans/${plan.id}/sign`, { signer_name: '', signature: PNG })).statusCode,
    ).toBe(400);
    const signed = await call('POST', `/treatment-plans/${plan.id}/sign`, { signer_name: 'Dr. Test', signature: PNG });
    expect(signed.statusCode).toBe(200);
    expect(signed.json()).toMatchObject({ plan: { status: 'signed' }, signed_by_name: 'Dr. Test' });
    const digest = server.app.db.prepare('SELECT signed_sha256 FROM treatment_plans WHERE id = ?').pluck().get(plan.id);
    expect(digest).toMatch(/^[0-9a-f]{64}$/);

    const unlocked = (await call('POST', `/treatment-plans/${plan.id}/unlock`)).json();
    expect(unlocked.plan).toMatchObject({ status: 'open' });
    expect(unlocked.plan.id).not.toBe(plan.id);
    expect(unlocked.goals).toEqual([
      expect.objectContaining({ goal_text: goal.goal_text, linked_assessment_type: 'phq9' }),
    ]);
    expect(unlocked.archived_plans).toEqual([
      expect.objectContaining({
        id: plan.id,
        signed_at: expect.any(String),
        signed_by_name: 'Dr. Test',
        summary: 'Low mood after a move.',
      }),
    ]);
    // The signed version is untouched: same digest, same goals.
    expect(server.app.db.prepare('SELECT signed_sha256 FROM treatment_plans WHERE id = ?').pluck().get(plan.id)).toBe(
      digest,
    );
    expect(unlocked.revisions.map((r: { change_kind: string }) => r.change_kind)).toEqual([
      'unlocked',
      'signed',
      'goal_added',
      'created',
    ]);

    const next = (await call('POST', `/treatment-plans/${unlocked.plan.id}/new-version`)).json();
    expect(next.archived_plans).toHaveLength(2);
    expect(next.goals).toHaveLength(1);
  });

  it('refuses every change to a signed plan with a 423 and a sentence, whatever the route', async () => {
    const { plan, goal } = await planWithGoal();
    const template = (await call('GET', '/treatment-plan-templates?scope=system')).json().templates[0];
    await call('POST', `/treatment-plans/${plan.id}/sign`, { signer_name: 'Dr. Test', signature: PNG });
    const before = await view();
    const writes: [string, string, object?][] = [
      ['PUT', `/treatment-plans/${plan.id}`, { summary: 'Changed' }],
      ['POST', `/treatment-plans/${plan.id}/goals`, { goal_text: 'Another goal' }],
      ['PUT', `/treatment-plans/${plan.id}/goals/${goal.id}`, { status: 'met' }],
      ['PUT', `/treatment-plans/${plan.id}/goals/${goal.id}`, { goal_text: 'Rewritten', target_metric: 'x' }],
      ['DELETE', `/treatment-plans/${plan.id}/goals/${goal.id}`],
      ['POST', `/treatment-plans/${plan.id}/goals/${goal.id}/fill-with-ai`],
      ['POST', `/treatment-plans/${patientId}/draft`],
      ['POST', `/treatment-plans/${plan.id}/apply-template`, { template_id: template.id }],
      ['POST', `/treatment-plans/${plan.id}/review`],
      ['POST', `/treatment-plans/${plan.id}/sign`, { signer_name: 'Someone else', signature: PNG }],
    ];
    for (const [method, url, body] of writes) {
      const response = await call(method as 'PUT', url, body);
      expect({ url, method, status: response.statusCode, error: response.json().error }).toEqual({
        url,
        method,
        status: 423,
        error: SIGNED_LOCKED,
      });
    }
    expect(await view()).toEqual(before);

    await call('POST', `/treatment-plans/${plan.id}/new-version`);
    const archived = await call('POST', `/treatment-plans/${plan.id}/goals`, { goal_text: 'Sneaked in' });
    expect([archived.statusCode, archived.json().error]).toEqual([423, ARCHIVED_LOCKED]);
  });

  it('shows baseline, now and change for a PHQ-9 goal, and says when there are not enough scores', async () => {
    administer(server.app.db, therapist, {
      patientId,
      templateType: 'phq-9',
      responses: responses('phq-9', 20),
      administeredAt: '2020-01-01T15:00:00.000Z',
    });
    const { plan } = await planWithGoal();
    await call('POST', `/treatment-plans/${plan.id}/goals`, {
      goal_text: 'Less worry',
      linked_assessment_type: 'gad7',
    });
    administer(server.app.db, therapist, { patientId, templateType: 'phq-9', responses: responses('phq-9', 8) });
    const goals = (await view()).goals;
    expect(goals[0]).toMatchObject({
      baseline_value: 20,
      current_value: 8,
      change: -12,
      progress_percent: 60,
      progress_note: null,
    });
    expect(goals[1]).toMatchObject({
      baseline_value: null,
      current_value: null,
      progress_percent: null,
      progress_note: 'Not enough scores yet',
    });
  });

  it('drafts from the case record without a model, and says it is a template draft', async () => {
    const draft = (await call('POST', `/treatment-plans/${patientId}/draft`)).json();
    expect(draft.source).toBe('template');
    expect(draft.goals.map((g: { goal_text: string }) => g.goal_text)).toEqual([
      'Sleep through the night',
      'Return to work',
    ]);
  });

  it('keeps the plan and the chart’s records from a front-desk staff account', async () => {
    const staffId = makeClinician(server.app.db);
    server.app.db.prepare(`UPDATE therapists SET account_type = 'staff' WHERE id = ?`).run(staffId);
    const staff = bearerOf(server.app, staffId);
    for (const [method, url] of [
      ['POST', '/treatment-plans'],
      ['GET', `/treatment-plans/${patientId}`],
      ['GET', `/patients/${patientId}/record-export/zip`],
      ['POST', `/patient-tasks/${patientId}`],
    ] as const)
      expect(
        (await server.call(staff, method, url, method === 'POST' ? { patient_id: patientId, label: 'x' } : undefined))
          .statusCode,
      ).toBe(403);
  });

  it('keeps another clinician’s plans out of reach', async () => {
    const { plan } = await planWithGoal();
    const other = bearerOf(server.app, makeClinician(server.app.db));
    expect((await server.call(other, 'GET', `/treatment-plans/${patientId}`)).statusCode).toBe(404);
    expect((await server.call(other, 'POST', `/treatment-plans/${plan.id}/goals`, { goal_text: 'x' })).statusCode).toBe(
      404,
    );
  });
});

describe('templates', () => {
  it('stores a phase whose only goal is blank with no goals, and all three sections when none is ticked', async () => {
    const saved = (
      await call('POST', '/treatment-plan-templates', {
        name: 'Mine',
        structure_json: {
          phases: [{ key: '', label: '', goals: [{ text_placeholder: '   ', interventions: ['', 3] }] }],
          required_sections: [],
        },
      })
    ).json().template;
    expect(saved.structure_json).toEqual({
      phases: [{ key: 'phase_1', label: 'Phase 1', description: '', goals: [] }],
      required_sections: ['diversity', 'strengths', 'barriers'],
    });
    expect((await call('POST', '/treatment-plan-templates', { name: ' ' })).json().error).toBe('Name is required');
  });

  it('applies a template’s goals, linking the measures its placeholders name, and counts the use', async () => {
    const { plan } = await planWithGoal();
    const library = (await call('GET', '/treatment-plan-templates?scope=system&concern=mdd')).json().templates;
    expect(library).toHaveLength(1);
    expect(
      (await call('POST', `/treatment-plans/${plan.id}/apply-template`, { template_id: library[0].id })).json(),
    ).toEqual({ added: 3 });
    const goals = (await view()).goals;
    expect(goals.map((g: { linked_assessment_type: string }) => g.linked_assessment_type)).toEqual([
      'phq9',
      'phq9',
      '',
      'phq9',
    ]);
    expect(
      (await call('GET', '/treatment-plan-templates?scope=system&concern=mdd')).json().templates[0].apply_count,
    ).toBe(1);
  });

  it('shares a read-only link another clinician can clone once, and stops when unshared', async () => {
    const mine = (
      await call('POST', '/treatment-plan-templates', { name: 'Grief group', presenting_concern: 'bereavement' })
    ).json().template;
    const { share_url } = (await call('POST', `/treatment-plan-templates/${mine.id}/share`)).json();
    const token = new URL(share_url).pathname.split('/').pop();
    const peer = bearerOf(server.app, makeClinician(server.app.db));
    expect((await server.call(peer, 'GET', `/treatment-plan-templates/shared/${token}`)).json()).toMatchObject({
      is_owner: false,
      already_cloned: false,
    });
    const first = (await server.call(peer, 'POST', `/treatment-plan-templates/shared/${token}/clone`)).json();
    const again = (await server.call(peer, 'POST', `/treatment-plan-templates/shared/${token}/clone`)).json();
    expect(again.template_id).toBe(first.template_id);
    expect(
      (await server.call(peer, 'PATCH', `/treatment-plan-templates/${mine.id}`, { name: 'Taken' })).statusCode,
    ).toBe(404);
    await call('POST', `/treatment-plan-templates/${mine.id}/unshare`);
    expect((await server.call(peer, 'GET', `/treatment-plan-templates/shared/${token}`)).statusCode).toBe(404);
  });
});
