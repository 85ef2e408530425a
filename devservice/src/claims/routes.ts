import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { billingPdf } from '../billing/pdf.js';
import { providerIdentity } from '../billing/profile.js';
import {
  badRequest,
  bodyOf,
  conflict,
  forbidden,
  type Fields,
  idField,
  idParam,
  notFound,
  queryOf,
  text,
} from '../http.js';
import { getPatient } from '../patients/store.js';
import { formatUsd } from '../shared/money.js';
import { checkEligibility, nextEnrollmentState, PAYERS } from '../standins/clearinghouse/index.js';
import {
  createClaim,
  listClaims,
  listDenials,
  refreshStatus,
  removeClaim,
  resubmit,
  submit,
  updateDenial,
} from './store.js';

function sendPdf(reply: FastifyReply, name: string, bytes: Uint8Array) {
  return reply
    .type('application/pdf')
    .header('content-disposition', `attachment; filename="${name.replace(/[^\w.-]/g, '_')}"`)
    .send(Buffer.from(bytes));
}

const TRANSACTIONS = ['professionalClaimSubmission', 'claimPayment', 'claimStatus'];

/** Insurance claims through the clearinghouse: claims, remittance, denials, eligibility, enrollment. */
export const claimsRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  /** Claims are a licensed clinician's; an associate bills under a supervisor elsewhere. */
  const me = (request: FastifyRequest) => {
    const id = requireAccount(request, 'clinician');
    const credential = db.prepare('SELECT credential_type FROM therapists WHERE id = ?').pluck().get(id);
    if (credential !== 'licensed') throw forbidden('Insurance claims are for licensed clinicians.');
    return id;
  };

  app.get('/stedi/status', async (request) => {
    me(request);
    return { connected: true, managed: true };
  });
  app.get('/claims', async (request) => ({ claims: listClaims(db, me(request)) }));
  app.post('/claims', async (request) => createClaim(db, me(request), bodyOf(request)));
  app.post('/claims/:id/submit', async (request) =>
    submit(db, me(request), idParam(request), bodyOf(request).override === true),
  );
  app.post('/claims/:id/refresh-status', async (request) => refreshStatus(db, me(request), idParam(request)));
  app.post('/claims/:id/resubmit', async (request) => ({ claim: resubmit(db, me(request), idParam(request)) }));
  app.delete('/claims/:id', async (request) => {
    removeClaim(db, me(request), idParam(request));
    return { ok: true };
  });

  const claimDocument = async (request: FastifyRequest, reply: FastifyReply, kind: 'cms1500' | 'receipt') => {
    const therapistId = me(request);
    const claim = listClaims(db, therapistId).find((c) => c.id === idParam(request));
    if (!claim) throw notFound('Claim not found.');
    if (kind === 'receipt' && !claim.remittance_json)
      throw conflict('no_remittance', 'No remittance has arrived for this claim.');
    const identity = providerIdentity(db, therapistId);
    const lines = claim.lines as { service_date: string; cpt_code: string; units: number; charge_cents: number }[];
    const bytes = await billingPdf({
      title: kind === 'cms1500' ? 'Claim (CMS-1500 data)' : 'Remittance receipt',
      number: `NUV${String(claim.id)}`,
      provider: [
        identity.practice_name,
        identity.practice_address,
        `NPI ${identity.npi}  |  Tax ID ${identity.tax_id}`,
      ],
      facts: [
        ['Patient', String(claim.patient_name)],
        ['Payer', `${String(claim.payer_name ?? '')} ${String(claim.payer_id ?? '')}`.trim() || 'No payer set'],
        ['Status', String(claim.status)],
      ],
      columns: [
        { title: 'Date', share: 1.2 },
        { title: 'CPT', share: 1 },
        { title: 'Units', share: 0.7, align: 'right' },
        { title: 'Charge', share: 1, align: 'right' },
      ],
      rows: lines.map((l) => [l.service_date, l.cpt_code, String(l.units), formatUsd(l.charge_cents)]),
      totals: [
        ['Total charge', formatUsd(claim.total_charge_cents as number)],
        ...(kind === 'receipt'
          ? ([
              ['Insurance paid', formatUsd((claim.paid_amount_cents as number) ?? 0)],
              ['Write-off', formatUsd((claim.writeoff_cents as number) ?? 0)],
              ['Patient owes', formatUsd((claim.patient_responsibility_cents as number) ?? 0)],
            ] as [string, string][])
          : []),
      ],
      notes: [],
    });
    return sendPdf(reply, `${kind}-NUV${String(claim.id)}.pdf`, bytes);
  };
  app.get('/claims/:id/cms1500.pdf', (request, reply) => claimDocument(request, reply, 'cms1500'));
  app.get('/claims/:id/receipt', (request, reply) => claimDocument(request, reply, 'receipt'));

  // Eligibility ------------------------------------------------------------------------------
  app.get('/claims/eligibility', async (request) => {
    const therapistId = me(request);
    const patientId = idField(queryOf(request), 'patient_id');
    const rows = db
      .prepare(
        'SELECT id, created_at, status, summary_json FROM eligibility_checks WHERE therapist_id = ? AND patient_id = ? ORDER BY id DESC LIMIT 10',
      )
      .all(therapistId, patientId) as { id: number; created_at: string; status: string; summary_json: string }[];
    return {
      checks: rows.map(({ summary_json, ...rest }) => ({ ...rest, summary: JSON.parse(summary_json) as unknown })),
    };
  });
  app.post('/claims/eligibility', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = idField(body, 'patient_id');
    const patient = getPatient(db, therapistId, patientId);
    const payerId = text(body, 'payer_id', { max: 60 }) || String(patient.insurance_payer_id ?? '');
    if (!payerId) throw badRequest('Add the payer ID to check eligibility.');
    const summary = checkEligibility(payerId, String(patient.insurance_member_id ?? ''));
    const result = db
      .prepare(
        'INSERT INTO eligibility_checks (therapist_id, patient_id, payer_id, status, summary_json, created_at) VALUES (?, ?, ?, ?, ?, ?)',
      )
      .run(therapistId, patientId, payerId, String(summary.status), JSON.stringify(summary), new Date().toISOString());
    const checkId = Number(result.lastInsertRowid);
    return { summary: { ...summary, check_id: checkId }, check_id: checkId };
  });

  // Enrollment -------------------------------------------------------------------------------
  const enrollments = (therapistId: number) =>
    (
      db.prepare('SELECT * FROM claim_enrollments WHERE therapist_id = ? ORDER BY id DESC').all(therapistId) as Fields[]
    ).map(({ transactions_json, tasks_json, ...rest }) => ({
      ...rest,
      stedi_enrollment_id: `ENR-${String(rest.id)}`,
      transactions: Object.fromEntries(
        (JSON.parse(String(transactions_json)) as string[]).map((t) => [t, { enroll: true }]),
      ),
      response: { tasks: JSON.parse(String(tasks_json)) as unknown },
    }));
  app.get('/claims/enrollments', async (request) => ({ enrollments: enrollments(me(request)) }));
  app.get('/claims/enrollments/payers/search', async (request) => {
    me(request);
    const query = (queryOf(request).query ?? '').trim().toLowerCase();
    return {
      payers: PAYERS.filter(
        (p) => !query || p.display_name.toLowerCase().includes(query) || p.payer_id.toLowerCase().includes(query),
      ),
    };
  });
  app.post('/claims/enrollments', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const payerId = text(body, 'payer_id', { max: 60 });
    const payer = PAYERS.find((p) => p.payer_id === payerId || p.stedi_id === payerId);
    if (!payer) throw badRequest('Choose a payer from the search.');
    const chosen = Array.isArray(body.transactions)
      ? body.transactions.filter((t) => TRANSACTIONS.includes(String(t)))
      : [];
    if (chosen.length === 0) throw badRequest('Choose at least one transaction.');
    const taxIdType = body.tax_id_type === 'SSN' ? 'SSN' : 'EIN';
    db.prepare(
      `INSERT INTO claim_enrollments (therapist_id, payer_id, payer_name, transactions_json, tax_id_type, requested_effective_date, status, created_at)
       VALUES (?, ?, ?, ?, ?, ?, 'SUBMITTED', ?)`,
    ).run(
      therapistId,
      payer.payer_id,
      payer.display_name,
      JSON.stringify(chosen),
      taxIdType,
      text(body, 'requested_effective_date', { max: 10 }) || null,
      new Date().toISOString(),
    );
    return { enrollments: enrollments(therapistId) };
  });
  app.post('/claims/enrollments/:id/refresh', async (request) => {
    const therapistId = me(request);
    const current = db
      .prepare('SELECT status FROM claim_enrollments WHERE id = ? AND therapist_id = ?')
      .pluck()
      .get(idParam(request), therapistId) as string | undefined;
    if (!current) throw notFound('Enrollment not found.');
    const next = nextEnrollmentState(current);
    db.prepare('UPDATE claim_enrollments SET status = ?, tasks_json = ? WHERE id = ?').run(
      next.status,
      JSON.stringify(next.tasks),
      idParam(request),
    );
    return { enrollments: enrollments(therapistId) };
  });

  // Denials ----------------------------------------------------------------------------------
  app.get('/claims/denials', async (request) => ({
    denials: listDenials(db, me(request), queryOf(request).status ?? ''),
  }));
  app.patch('/claims/denials/:id', async (request) => {
    updateDenial(db, me(request), idParam(request), bodyOf(request).status);
    return { ok: true };
  });
  app.post('/claims/denials/:id/draft', async (request) => {
    const denial = listDenials(db, me(request), '').find((d) => d.id === idParam(request));
    if (!denial) throw notFound('Denial not found.');
    const corrected = denial.recommended_action === 'corrected_claim';
    return {
      draft: {
        type: corrected ? 'corrected_claim' : 'appeal',
        review_note: corrected
          ? `CARC ${String(denial.carc_code)}: add what the payer found missing, then send the corrected claim.`
          : `CARC ${String(denial.carc_code)}: the appeal cites the session notes and the plan's medical necessity criteria.`,
        source: 'Remittance advice (835)',
      },
    };
  });
  app.post('/claims/denials/:id/resubmit', async (request) => {
    const therapistId = me(request);
    const denial = listDenials(db, therapistId, 'open').find((d) => d.id === idParam(request));
    if (!denial) throw notFound('Denial not found.');
    const copy = resubmit(db, therapistId, denial.claim_id as number);
    const sent = submit(db, therapistId, copy.id as number, false);
    updateDenial(db, therapistId, denial.id as number, 'resolved');
    return { claim: sent };
  });
  app.post('/claims/denials/:id/appeal', async (request) => {
    const denial = listDenials(db, me(request), '').find((d) => d.id === idParam(request));
    if (!denial) throw notFound('Denial not found.');
    return { artifact: { downloadUrl: `/api/claims/denials/${String(denial.id)}/appeal.pdf` } };
  });
  app.get('/claims/denials/:id/appeal.pdf', async (request, reply) => {
    const therapistId = me(request);
    const denial = listDenials(db, therapistId, '').find((d) => d.id === idParam(request));
    if (!denial) throw notFound('Denial not found.');
    const identity = providerIdentity(db, therapistId);
    const bytes = await billingPdf({
      title: 'Appeal of claim denial',
      number: String(denial.patient_control_number),
      provider: [identity.practice_name, identity.practice_address, `NPI ${identity.npi}`],
      facts: [
        ['Patient', String(denial.patient_name)],
        ['Payer', String(denial.payer_name ?? '')],
        ['Reason (CARC)', String(denial.carc_code)],
        ['Appeal by', String(denial.appeal_deadline)],
      ],
      columns: [
        { title: 'Denied amount', share: 1 },
        { title: 'Category', share: 2 },
      ],
      rows: [[formatUsd(denial.denied_amount_cents as number), String(denial.category).replace(/_/g, ' ')]],
      totals: [],
      notes: [
        'We ask the plan to reconsider this claim. The enclosed documentation shows the service was medically necessary and rendered as billed.',
      ],
    });
    return sendPdf(reply, `appeal-${String(denial.patient_control_number)}.pdf`, bytes);
  });
  app.get('/claims/copilot', async (request) => {
    me(request);
    return { items: [], payer_memory: [] };
  });
};
