import { DateTime } from 'luxon';
import type { FastifyInstance } from 'fastify';
import type { ChatMessage } from '../ai/provider.js';
import { STAND_IN_NOTE } from '../ai/provider.js';
import { instrumentById } from '../assessments/scoring.js';
import type { Fields } from '../http.js';
import { getPatient, listPatients } from '../patients/store.js';
import { currentRisk, riskLine } from '../risk/current.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { listAppointments } from '../schedule/store.js';
import { scheduleProfile } from '../schedule/settings.js';
import { addArtifact, memoryEnabled, propose, readMemory, remember } from './store.js';
import { assistantSettings, assistantStyle } from '../preferences/assistant.js';
import { type ChatImage, imagesReceived } from './images.js';
import { agendaText, asksForAgenda } from './agenda.js';

export interface ChatInput {
  message: string;
  /** The chart the clinician is on or picked (contextType "patient"), else null. */
  patientId: number | null;
  pageContext: Fields;
  responseStyle: string;
  /** The checked attachments: their types and sizes only. */
  images?: readonly ChatImage[];
}

interface Client {
  id: number;
  name: string;
  code: string;
  type: string;
}

const str = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

function caseload(app: FastifyInstance, therapistId: number): Client[] {
  return listPatients(app.db, therapistId, { search: '', status: 'active' }).map((p) => ({
    id: Number(p.id),
    name: str(p.display_name) || [str(p.first_name), str(p.last_name)].filter(Boolean).join(' ') || str(p.client_id),
    code: str(p.client_id),
    type: str(p.client_type) || 'individual',
  }));
}

const wordsOf = (text: string) => text.toLowerCase().normalize('NFKC');
const whole = (haystack: string, needle: string) =>
  new RegExp(`(^|[^\\p{L}\\p{N}])${needle.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}($|[^\\p{L}\\p{N}])`, 'u').test(
    haystack,
  );

const NOT_SURNAMES = new Set([
  ...['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday', 'today', 'tomorrow', 'tonight'],
  ...['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october'],
  ...['november', 'december', 'next', 'this', 'and', 'the', 'for', 'with', 'about', 'from'],
]);

/** A capitalised word that is not a day, a month, a small word or a measure's code. */
function looksLikeSurname(word: string): boolean {
  return /^\p{Lu}\p{L}+$/u.test(word) && word.length >= 2 && !NOT_SURNAMES.has(word.toLowerCase());
}

/**
 * The clients a message names: a full name wins; else a first name, which may fit several.
 * The name as written comes back so a chooser can ask "Which …?".
 */
export function namedClients(message: string, clients: readonly Client[]): { name: string; matches: Client[] } {
  const text = wordsOf(message);
  const full = clients.filter((c) => c.name.length >= 3 && whole(text, wordsOf(c.name)));
  if (full.length > 0) return { name: full[0]?.name ?? '', matches: full.slice(0, 1) };
  const byCode = clients.filter((c) => c.code && whole(text, wordsOf(c.code)));
  if (byCode.length > 0) return { name: byCode[0]?.code ?? '', matches: byCode.slice(0, 1) };
  // As written, so a capitalised word after a first name reads as a surname.
  const written = message.normalize('NFKC').split(/[^\p{L}\p{N}-]+/u);
  for (const word of new Set(text.split(/[^\p{L}\p{N}-]+/u))) {
    if (word.length < 3) continue;
    // "Maya Dubois" is not Maya Rivera: a first name followed by another surname names someone else.
    const surnames = written.flatMap((w, i) => {
      const next = written[i + 1] ?? '';
      return w.toLowerCase() === word && looksLikeSurname(next) ? [next.toLowerCase()] : [];
    });
    const matches = clients.filter((c) => {
      const [first, ...rest] = wordsOf(c.name).split(/\s+/);
      return first === word && surnames.every((surname) => rest.includes(surname));
    });
    if (matches.length > 0) return { name: word.charAt(0).toUpperCase() + word.slice(1), matches };
  }
  return { name: '', matches: [] };
}

const WEEKDAYS = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday', 'sunday'];

/** The start the clinician asked for ("tomorrow at 3pm", "on Thursday"), else the next free weekday hour. */
export function proposedStart(
  app: FastifyInstance,
  therapistId: number,
  message: string,
  from = DateTime.utc(),
): string {
  const zone = scheduleProfile(app.db, therapistId).time_zone;
  const text = message.toLowerCase();
  let day = from.setZone(zone).startOf('day').plus({ days: 1 });
  const weekday = WEEKDAYS.findIndex((d) => text.includes(d));
  if (weekday >= 0) {
    const today = from.setZone(zone).startOf('day');
    const ahead = (weekday + 1 - today.weekday + 7) % 7 || 7;
    day = today.plus({ days: ahead });
  } else if (!text.includes('tomorrow')) {
    while (day.weekday > 5) day = day.plus({ days: 1 });
  }
  const time = /\b(?:at\s+)?(\d{1,2})(?::(\d{2}))?\s*(am|pm)\b|\bat\s+(\d{1,2}):(\d{2})\b/.exec(text);
  if (time) {
    let hour = Number(time[1] ?? time[4]);
    const minute = Number(time[2] ?? time[5] ?? 0);
    if (time[3] === 'pm' && hour < 12) hour += 12;
    if (time[3] === 'am' && hour === 12) hour = 0;
    if (hour < 24 && minute < 60) return day.set({ hour, minute }).toUTC().toISO() as string;
  }
  const busy = listAppointments(app.db, therapistId)
    .filter((a) => a.status !== 'cancelled')
    .map((a) => [Date.parse(String(a.scheduled_start)), Number(a.duration_minutes) || 50]);
  for (let d = 0; d < 14; d += 1) {
    const candidateDay = day.plus({ days: d });
    if (candidateDay.weekday > 5) continue;
    for (let hour = 9; hour <= 16; hour += 1) {
      const start = candidateDay.set({ hour, minute: 0 });
      const s = start.toMillis();
      if (
        busy.every(
          ([b, minutes]) => s + 50 * 60_000 <= (b as number) || s >= (b as number) + (minutes as number) * 60_000,
        )
      ) {
        return start.toUTC().toISO() as string;
      }
    }
  }
  return day.set({ hour: 9 }).toUTC().toISO() as string;
}

/**
 * A booking's time on the schedule's clock, the zone named: the service cannot see the device's
 * clock, and the clinician's profile zone may differ from the schedule's. The approval card reads
 * the same instant in the same zone, which travels with the booking.
 */
export function whenText(app: FastifyInstance, therapistId: number, iso: string): string {
  const zone = scheduleProfile(app.db, therapistId).time_zone;
  return DateTime.fromISO(iso).setZone(zone).setLocale('en-US').toFormat("cccc, LLLL d 'at' h:mm a ZZZZ");
}

const INSTRUMENT_WORDS: [RegExp, string][] = [
  [/\bphq-?9\b/i, 'phq-9'],
  [/\bgad-?7\b/i, 'gad-7'],
  [/\bpcl-?5\b/i, 'pcl-5'],
];

function instrumentIn(message: string): { id: string; label: string } | null {
  for (const [pattern, id] of INSTRUMENT_WORDS) {
    if (pattern.test(message) && instrumentById(id)) return { id, label: id.toUpperCase() };
  }
  if (/\bassessments?\b/i.test(message) && instrumentById('phq-9')) return { id: 'phq-9', label: 'PHQ-9' };
  return null;
}

const done = { done: true };
const recordSource = (client: Client) => ({
  type: 'sources',
  items: [{ kind: 'record', label: `${client.name} · chart` }],
  fromGeneralKnowledge: false,
});

function clarify(text: string, questions: string[]): Fields[] {
  return [{ type: 'clarify', text, questions }, done];
}

/** A chooser when a first name fits several clients. */
function choose(name: string, message: string, matches: Client[]): Fields[] {
  return [
    {
      type: 'disambiguate',
      name,
      originalMessage: message,
      options: matches.map((c) => ({ id: c.id, displayName: c.name, clientId: c.code, clientType: c.type })),
    },
    done,
  ];
}

const SYSTEM = [
  "You are Nuvo, a behavioral-health clinician's assistant inside their practice record.",
  'Be concise, clinically careful and plain. Everything you write is a draft for the clinician to review.',
  'You cannot change records yourself: the clinician approves every action in the app.',
].join(' ');

/** What the stand-in says without a model: what it can do, in the clinician's own words. */
export function standInAnswer(message: string, label: string, client: Client | null): string {
  const quoted = message.replace(/\s+/g, ' ').slice(0, 300);
  return [
    `**${client ? `About ${client.name}` : `On ${label || 'Nuvo'}`}**`,
    '',
    `You asked: “${quoted}”`,
    '',
    'From here I can:',
    '- book an appointment ("book Maya tomorrow at 3pm"),',
    '- send an assessment link ("send a PHQ-9 to Maya"),',
    '- add a follow-up task ("follow up with Maya next week"),',
    '- draft a document ("draft a letter for Maya"),',
    '- remember how you work ("remember that I write DAP notes").',
    '',
    'I ask for your approval before anything in your records changes.',
    '',
    STAND_IN_NOTE,
  ].join('\n');
}

function artifactBody(
  app: FastifyInstance,
  therapistId: number,
  client: Client | null,
  message: string,
): { title: string; body: string } {
  if (!client) {
    return {
      title: 'Clinical document draft',
      body: `Draft requested: ${message}\n\nThis draft is for your review and editing.`,
    };
  }
  const record = getPatient(app.db, therapistId, client.id) as unknown as Fields;
  // The chart's clinical facts only when the clinician lets the assistant read patient context;
  // otherwise the draft says they were left out rather than calling them unrecorded.
  const permitted = (assistantSettings(app.db, therapistId).assistant_permissions as string[]).includes(
    'patient_context',
  );
  const facts = permitted
    ? [
        `Presenting concerns: ${str(record.presenting_concerns) || 'Not recorded'}`,
        `Working diagnosis: ${str(record.diagnoses) || 'Not recorded'}`,
        riskLine(app.db, therapistId, currentRisk(app.db, client.id)),
      ]
    : ['Chart details left out: the assistant may not read patient context (Settings, Nuvo Assistant).'];
  const lines = [
    `Client: ${client.name}${client.code ? ` (${client.code})` : ''}`,
    ...facts,
    '',
    `Requested: ${message}`,
    '',
    'This draft is built from the chart on file and is for your review and editing before it is sent anywhere.',
  ];
  return { title: `Letter draft — ${client.name}`, body: lines.join('\n') };
}

/**
 * The reply to one chat message as the client's event stream. Anything that would change a
 * record is only proposed here: the change happens when the clinician approves it.
 */
export async function* agentReply(app: FastifyInstance, therapistId: number, input: ChatInput): AsyncIterable<Fields> {
  const { message } = input;
  // Neither the stand-in nor the text-only model looks at pictures; the reply says so up front.
  if (input.images?.length) yield { text: imagesReceived(input.images) };
  const lower = message.toLowerCase();
  const clients = caseload(app, therapistId);
  const inContext = input.patientId !== null ? (clients.find((c) => c.id === input.patientId) ?? null) : null;
  const named = namedClients(message, clients);
  const ambiguous = named.matches.length > 1 && !inContext;
  const client = named.matches.length === 1 ? (named.matches[0] as Client) : inContext;

  const rememberMatch = /^\s*(?:please\s+)?remember(?:\s+that)?\s+(.+)$/is.exec(message);
  if (rememberMatch) {
    const note = (rememberMatch[1] ?? '').trim().replace(/\s+/g, ' ').slice(0, 500);
    if (!memoryEnabled(app.db, therapistId)) {
      yield {
        text: 'Memory is turned off, so I will not keep this beyond our conversation. You can turn it on in Settings.',
      };
      yield done;
      return;
    }
    const scopeClient = named.matches.length === 1 ? client : inContext;
    const patientId = scopeClient?.id ?? null;
    const had = readMemory(app.db, therapistId, patientId) !== null;
    const { prior } = remember(app.db, therapistId, patientId, note);
    yield { text: scopeClient ? `Noted for ${scopeClient.name}.` : 'Noted.' };
    yield {
      type: had ? 'memory_updated' : 'memory_saved',
      note,
      scope: scopeClient ? 'patient' : 'therapist',
      patientId,
      client: scopeClient?.name ?? '',
      priorMemoryMd: prior,
    };
    yield done;
    return;
  }

  if (asksForAgenda(lower)) {
    yield { text: agendaText(app.db, therapistId) };
    yield done;
    return;
  }
  const wantsBooking = /\b(book|schedule|appointment|reschedule)\b/.test(lower);
  const instrument = instrumentIn(message);
  const wantsAssessment = instrument !== null && /\b(send|assign|give|overdue|batch)\b/.test(lower);
  const wantsFollowUp = /\bfollow[\s-]?up\b|\btask\b|\bremind me\b/.test(lower);
  const wantsDocument = /\b(draft|write)\b/.test(lower) && /\b(letter|document|summary|report)\b/.test(lower);
  const wantsOpen = /\b(open|show|pull up)\b/.test(lower) && !wantsDocument;

  if (ambiguous && (wantsBooking || wantsAssessment || wantsFollowUp || wantsDocument || wantsOpen)) {
    yield* choose(named.name, message, named.matches);
    return;
  }

  if (wantsAssessment && !client && /\b(overdue|all|batch|caseload|clients)\b/.test(lower)) {
    const patients = clients.slice(0, 8);
    const actionId = propose(app.db, therapistId, 'batch_assessments', { assessmentType: instrument.id });
    yield { text: `These clients may be due for a ${instrument.label}. Untick anyone who should not get a link.` };
    yield {
      type: 'batch_assessment_picker',
      assessmentType: instrument.label,
      spreadOption: 'now',
      actionId,
      patients: patients.map((c) => ({ id: c.id, name: c.name, clientId: c.code })),
    };
    yield done;
    return;
  }

  if (wantsBooking) {
    if (!client) {
      yield* clarify('Which client should I book?', ['Who is the appointment for?', 'Which day and time suits you?']);
      return;
    }
    const start = proposedStart(app, therapistId, message);
    const type = /\bintake\b/.test(lower) ? 'intake' : /\bphone\b/.test(lower) ? 'phone' : 'individual';
    const actionId = propose(app.db, therapistId, 'book_appointment', {
      patientId: client.id,
      scheduledStart: start,
      durationMinutes: 50,
      appointmentType: type,
    });
    yield {
      text: `I can book ${client.name} for ${whenText(app, therapistId, start)}. Approve it below and I will add it to your schedule.`,
    };
    yield {
      type: 'approval_required',
      actionId,
      title: `Book ${client.name}`,
      preview: `${whenText(app, therapistId, start)} · ${type} · 50 minutes`,
      patientId: client.id,
      patientCode: client.code,
      appointment: {
        scheduledStart: start,
        appointmentType: type,
        durationMinutes: 50,
        timeZone: scheduleProfile(app.db, therapistId).time_zone,
      },
    };
    yield recordSource(client);
    yield done;
    return;
  }

  if (wantsAssessment) {
    if (!client) {
      yield* clarify(`Who should get the ${instrument.label}?`, ['Which client is it for?']);
      return;
    }
    const actionId = propose(app.db, therapistId, 'assessment_link', {
      patientId: client.id,
      templateType: instrument.id,
    });
    yield { text: `I can send ${client.name} a ${instrument.label} link that stays open for 7 days.` };
    yield {
      type: 'approval_required',
      actionId,
      title: `Send ${instrument.label} to ${client.name}`,
      preview: 'Secure link, open for 7 days.',
    };
    yield recordSource(client);
    yield done;
    return;
  }

  if (wantsFollowUp) {
    const scheduledFor = addDays(clinicianToday(app.db, therapistId), 7);
    const description = client ? `Follow up with ${client.name}` : message.replace(/\s+/g, ' ').trim().slice(0, 200);
    yield { text: 'Here is a follow-up task you can add.' };
    yield {
      type: 'assistant_action',
      action: {
        id: `fu_${DateTime.now().toMillis()}_${Math.random().toString(36).slice(2, 10)}`,
        kind: 'create_follow_up_task',
        title: client ? `Follow up with ${client.name}` : 'Follow-up task',
        summary: `Due ${scheduledFor}`,
        payload: { description, scheduledFor, clientId: client?.id ?? null, taskType: 'follow_up' },
      },
    };
    yield done;
    return;
  }

  if (wantsDocument) {
    const { title, body } = artifactBody(app, therapistId, client, message.slice(0, 1000));
    const id = addArtifact(app.db, therapistId, title, body);
    const report = /\breport\b/.test(lower);
    yield { text: 'Your draft is ready to review. Nothing has been sent.' };
    yield {
      type: report ? 'report_ready' : 'document_ready',
      title,
      downloadUrl: `/agent/artifacts/${id}`,
      format: 'pdf',
    };
    if (client) yield recordSource(client);
    yield done;
    return;
  }

  if (wantsOpen && client) {
    yield {
      type: 'assistant_action',
      action: {
        kind: 'show_client',
        title: client.name,
        summary: client.code,
        payload: { patientId: client.id, displayName: client.name, clientId: client.code },
      },
    };
    yield done;
    return;
  }

  const label = str(input.pageContext.label);
  const messages: ChatMessage[] = [
    {
      role: 'system',
      content: `${SYSTEM} The clinician is on: ${label || 'Nuvo'}. Response style: ${input.responseStyle}. ${assistantStyle(assistantSettings(app.db, therapistId))}`,
    },
    { role: 'user', content: client ? `About my client ${client.name}: ${message}` : message },
  ];
  for await (const text of app.ai.stream(messages, {
    compose: () => standInAnswer(message, label, client),
    maxTokens: 800,
  })) {
    yield { text };
  }
  yield client ? recordSource(client) : { type: 'sources', items: [], fromGeneralKnowledge: true };
  yield done;
}
