import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { setSupervisor } from './queues.js';

let app: FastifyInstance;
afterEach(() => app.close());
beforeEach(() => {
  app = buildServer(testConfig());
});

/** A supervisee's signed note waiting on its supervisor, with a second session of that supervisor. */
async function pendingNote() {
  const supervisor = makeClinician(app.db);
  const trainee = makeClinician(app.db, { credential_type: 'trainee' });
  setSupervisor(app.db, trainee, supervisor);
  const chart = makePatient(app.db, trainee);
  const signed = await app.inject({
    method: 'POST',
    url: `/api/patients/${chart.id}/sessions`,
    headers: bearerOf(app, trainee),
    payload: { note_format: 'SOAP', subjective: 'Trainee note.', signed_at: 'now' },
  });
  return { id: signed.json().id as number, windows: [bearerOf(app, supervisor), bearerOf(app, supervisor)] };
}

const decide = (id: number, headers: Record<string, string>, action: 'cosign' | 'reject') =>
  app.inject({
    method: 'POST',
    url: `/api/practice/cosigns/${id}/${action}`,
    headers,
    payload: action === 'reject' ? { note: 'Add the interventions.' } : { note: '' },
  });

describe('two decisions on one note at once', () => {
  it.each([
    ['co-sign and return', 'cosign', 'reject'],
    ['return and co-sign', 'reject', 'cosign'],
    ['two co-signs', 'cosign', 'cosign'],
    ['two returns', 'reject', 'reject'],
  ] as const)('%s: the first wins, the other is told in a sentence', async (_case, first, second) => {
    const { id, windows } = await pendingNote();
    const answers = await Promise.all([decide(id, windows[0]!, first), decide(id, windows[1]!, second)]);
    expect(answers.map((a) => a.statusCode)).toEqual([200, 409]);
    expect(answers[1]!.json().error).toMatch(/^This note .+\.$/);
    const row = app.db
      .prepare('SELECT cosign_status, cosign_note, cosigned_at, signed_at FROM patient_sessions WHERE id = ?')
      .get(id) as Record<string, unknown>;
    // Never both: a co-signed note carries no return note, a returned one no co-signature.
    expect(row).toEqual(
      first === 'cosign'
        ? expect.objectContaining({ cosign_status: 'cosigned', cosign_note: null, signed_at: expect.any(String) })
        : expect.objectContaining({
            cosign_status: 'rejected',
            cosign_note: 'Add the interventions.',
            cosigned_at: null,
            signed_at: null,
          }),
    );
  });
});
