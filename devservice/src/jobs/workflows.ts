import type { Db } from '../db.js';
import { badRequest, type Fields } from '../http.js';
import { createLink } from '../assessments/links.js';
import { addTask } from '../chartlog/tasks.js';
import { listPatients } from '../patients/store.js';
import { clinicianToday, daysBetween } from '../shared/clinicianDay.js';
import type { StepContext, WorkflowDef } from './runner.js';

/** Workflows a standing order may start, with the names the clinician picks them by. */
export const WORKFLOW_KEYS = ['client_onboard', 'case_closure', 'quarterly_review', 'court_prep'] as const;
export type WorkflowKey = (typeof WORKFLOW_KEYS)[number];
export const isWorkflowKey = (value: unknown): value is WorkflowKey => WORKFLOW_KEYS.includes(value as WorkflowKey);

/** A client with no session for this long is listed by the quarterly review. */
export const QUIET_DAYS = 30;

interface SeenClient {
  id: number;
  name: string;
  last_session_date: string | null;
}

const nameOf = (record: Fields): string =>
  String(record.display_name || [record.first_name, record.last_name].filter(Boolean).join(' ') || record.client_id);

/** The clients the clinician still sees: archived and transferred charts are left out. */
export function seenClients(db: Db, therapistId: number): SeenClient[] {
  return listPatients(db, therapistId, { search: '', status: 'active' }).map((record) => ({
    id: Number(record.id),
    name: nameOf(record),
    last_session_date: typeof record.last_session_date === 'string' ? record.last_session_date : null,
  }));
}

export function seesClient(db: Db, therapistId: number, patientId: number): SeenClient | null {
  return seenClients(db, therapistId).find((client) => client.id === patientId) ?? null;
}

const NOT_SEEN = 'This client is no longer on your caseload, so nothing was written to their chart.';

async function draft(context: StepContext, instruction: string, facts: string): Promise<Fields> {
  const text = await context.ai.complete(
    [
      {
        role: 'system',
        content: 'You are a clinical practice assistant. Write a short, plain draft the clinician will review.',
      },
      { role: 'user', content: `${instruction}\n\n${facts}` },
    ],
    { signal: context.signal, maxTokens: 700 },
  );
  return { text };
}

const caseloadFacts = (clients: readonly SeenClient[]) =>
  clients.length === 0
    ? 'There are no active clients.'
    : clients.map((c) => `- ${c.name}: last session ${c.last_session_date ?? 'none yet'}`).join('\n');

const requestWorkflow: WorkflowDef = {
  label: 'Background request',
  steps: [
    {
      description: 'Read the request and your caseload',
      tool: 'read_caseload',
      effect: 'none',
      run: ({ db, therapistId }) => ({ clients: seenClients(db, therapistId).length }),
    },
    {
      description: 'Draft the result',
      tool: 'draft',
      effect: 'none',
      run: (context) =>
        draft(
          context,
          String(context.input.prompt ?? ''),
          `Active clients: ${String(context.outputs[1]?.clients ?? 0)}`,
        ),
    },
  ],
  result: (outputs) => String(outputs[2]?.text ?? ''),
};

const quarterlyReview: WorkflowDef = {
  label: 'Quarterly review',
  steps: [
    {
      description: 'Gather your active clients',
      tool: 'read_caseload',
      effect: 'none',
      run: ({ db, therapistId }) => ({ clients: seenClients(db, therapistId) }),
    },
    {
      description: `Find clients without a session in ${QUIET_DAYS} days`,
      tool: 'find_quiet_clients',
      effect: 'none',
      run: ({ db, therapistId, outputs }) => {
        const today = clinicianToday(db, therapistId);
        const clients = (outputs[1]?.clients ?? []) as SeenClient[];
        const quiet = clients.filter(
          (c) => !c.last_session_date || daysBetween(c.last_session_date, today) >= QUIET_DAYS,
        );
        return { quiet };
      },
    },
    {
      description: 'Draft the review',
      tool: 'draft',
      effect: 'none',
      run: (context) => {
        const clients = (context.outputs[1]?.clients ?? []) as SeenClient[];
        const quiet = (context.outputs[2]?.quiet ?? []) as SeenClient[];
        return draft(
          context,
          'Write a quarterly caseload review: who may need outreach, and what to look at next.',
          `${caseloadFacts(clients)}\n\nNo session in ${QUIET_DAYS} days: ${quiet.map((c) => c.name).join(', ') || 'none'}`,
        );
      },
    },
    {
      description: 'Add a check-in task to the chart of each quiet client',
      tool: 'add_chart_tasks',
      approval: true,
      effect: 'record',
      run: ({ db, therapistId, outputs }) => {
        let added = 0;
        for (const client of (outputs[2]?.quiet ?? []) as SeenClient[]) {
          // Approval can come days later: a chart archived or transferred since is left alone.
          if (!seesClient(db, therapistId, client.id)) continue;
          addTask(db, therapistId, client.id, 'Quarterly review: check in, no session in 30 days', null);
          added++;
        }
        return { added };
      },
    },
  ],
  result: (outputs) => {
    const added = Number(outputs[4]?.added ?? 0);
    return `${String(outputs[3]?.text ?? '')}\n\n${added === 1 ? 'Added 1 check-in task.' : `Added ${added} check-in tasks.`}`;
  },
};

/** A one-client routine: read the chart, draft, and after approval put the checklist on the chart. */
function clientRoutine(label: string, instruction: string, checklist: readonly string[]): WorkflowDef {
  return {
    label,
    steps: [
      {
        description: "Read the client's chart",
        tool: 'read_chart',
        effect: 'none',
        run: ({ db, therapistId, input }) => {
          const client = seesClient(db, therapistId, Number(input.patient_id));
          if (!client) throw badRequest(NOT_SEEN);
          return { client };
        },
      },
      {
        description: `Draft the ${label.toLowerCase()} notes`,
        tool: 'draft',
        effect: 'none',
        run: (context) => {
          const client = context.outputs[1]?.client as SeenClient;
          return draft(
            context,
            instruction,
            `Client: ${client.name}\nLast session: ${client.last_session_date ?? 'none yet'}`,
          );
        },
      },
      {
        description: `Add the ${label.toLowerCase()} checklist to the chart`,
        tool: 'add_chart_tasks',
        approval: true,
        effect: 'record',
        run: ({ db, therapistId, input }) => {
          if (!seesClient(db, therapistId, Number(input.patient_id))) throw badRequest(NOT_SEEN);
          for (const item of checklist) addTask(db, therapistId, Number(input.patient_id), item, null);
          return { added: checklist.length };
        },
      },
    ],
    result: (outputs) => `${String(outputs[2]?.text ?? '')}\n\nAdded ${checklist.length} checklist tasks.`,
  };
}

const batchAssessments: WorkflowDef = {
  label: 'Send assessments',
  steps: [
    {
      description: 'Check the clients are still on your caseload',
      tool: 'read_caseload',
      effect: 'none',
      run: ({ db, therapistId, input }) => {
        const ids = (input.patient_ids as number[]).filter((id) => seesClient(db, therapistId, id));
        return { ids };
      },
    },
    {
      description: 'Create the assessment links',
      tool: 'send_assessments',
      effect: 'record',
      run: ({ db, therapistId, input, outputs }) => {
        const ids = (outputs[1]?.ids ?? []) as number[];
        for (const id of ids) createLink(db, therapistId, { patient_id: id, template_type: input.assessment_type });
        return { sent: ids.length };
      },
    },
  ],
  result: (outputs) => {
    const sent = Number(outputs[2]?.sent ?? 0);
    return sent === 1 ? 'Created 1 assessment link.' : `Created ${sent} assessment links.`;
  },
};

export const WORKFLOWS: Readonly<Record<string, WorkflowDef>> = {
  request: requestWorkflow,
  batch_assessments: batchAssessments,
  quarterly_review: quarterlyReview,
  client_onboard: clientRoutine('Client onboarding', 'Draft an onboarding plan for this new client.', [
    'Onboarding: send intake paperwork',
    'Onboarding: schedule the first session',
    'Onboarding: give the first assessment',
  ]),
  case_closure: clientRoutine('Case closure', 'Draft a closing summary and discharge plan.', [
    'Closure: write the discharge summary',
    'Closure: send the closing letter',
  ]),
  court_prep: clientRoutine('Court prep', 'Draft what to gather before a court appearance.', [
    'Court prep: gather the records requested',
    'Court prep: review the release of information',
  ]),
};

/** Which workflow a handed-off request runs, and with what input. */
export function workflowForRequest(
  prompt: string,
  direct: Fields | null,
  context: Fields,
): { workflow: string; input: Fields } {
  if (direct?.type === 'batch_assessments') {
    const params = (direct.params ?? {}) as Fields;
    return {
      workflow: 'batch_assessments',
      input: { patient_ids: params.selectedPatientIds ?? [], assessment_type: params.assessmentType ?? 'phq9' },
    };
  }
  if (/\bquarterly review\b/i.test(prompt)) return { workflow: 'quarterly_review', input: { prompt } };
  return { workflow: 'request', input: { prompt, context } };
}
