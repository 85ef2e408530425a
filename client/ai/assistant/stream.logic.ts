import { phrase, translate } from '../../core/i18n';
import { readDataStream, StreamError } from '../../core/lib/dataStream';
import { normalizeAction } from './actions.logic';
import type { Approval, ClientOption, MemoryAction, PanelMessage, ReplyState, Sources } from './types';

export const CLARIFY_FALLBACK = phrase('I need a little more detail.');
export const CUT_OFF = phrase('The reply was cut off before it finished. Ask again to get the whole answer.');

/** An answer of the local model, made while the service was out of reach. */
export const answeredOffline = (message: PanelMessage): boolean => message.role === 'assistant' && message.offline === true;

/** The panel answers offline while its newest answer came from the local model; the next cloud answer ends it. */
export function answeringOffline(messages: readonly PanelMessage[], arriving?: boolean): boolean {
  // A reply still streaming speaks for itself: the dot turns with it, not after it has finished.
  if (arriving !== undefined) return arriving;
  const latest = [...messages].reverse().find((m) => m.role === 'assistant');
  return latest !== undefined && answeredOffline(latest);
}

export const emptyReply = (): ReplyState => ({
  messages: [],
  streaming: '',
  sources: null,
  approval: null,
  artifact: null,
  disambiguation: null,
  batch: null,
  waiting: false,
  finished: false,
  error: null,
});

type Event = Record<string, unknown>;
const str = (value: unknown): string => (typeof value === 'string' ? value : '');
const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const id = (value: unknown): number | null => {
  const n = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  return typeof n === 'number' && Number.isSafeInteger(n) && n > 0 ? n : null;
};

export interface Ids {
  next(): string;
  now(): number;
}

export const defaultIds = (): Ids => {
  let counter = 0;
  return { next: () => `${Date.now()}-${(counter += 1)}`, now: () => Date.now() };
};

/** The text streamed so far becomes a message of its own, so what comes next lands below it. */
function flush(state: ReplyState, ids: Ids, sources?: Sources | null): ReplyState {
  if (state.streaming.trim() === '') return { ...state, streaming: '' };
  const message: PanelMessage = { id: ids.next(), role: 'assistant', content: state.streaming };
  if (sources) message.sources = sources;
  return { ...state, streaming: '', messages: [...state.messages, message] };
}

/**
 * Sources that came after the text was split off (by an approval card) belong to that text:
 * they go to the reply's last answer when the end of the reply left no text of its own.
 */
function withSources(flushed: ReplyState, before: ReplyState): ReplyState {
  if (!before.sources || before.streaming.trim() !== '') return flushed;
  let index = flushed.messages.length - 1;
  while (index >= 0 && flushed.messages[index]?.role !== 'assistant') index -= 1;
  const last = flushed.messages[index];
  if (!last || last.role !== 'assistant' || last.sources) return flushed;
  const messages = [...flushed.messages];
  messages[index] = { ...last, sources: before.sources };
  return { ...flushed, messages };
}

function sourcesOf(event: Event): Sources {
  const items = Array.isArray(event.items)
    ? event.items.filter(isObject).map((item) => ({ kind: str(item.kind), label: str(item.label) }))
    : [];
  return { items: items.filter((item) => item.label !== ''), fromGeneralKnowledge: event.fromGeneralKnowledge === true };
}

const MEMORY_EVENTS: Record<string, MemoryAction> = {
  memory_saved: 'saved',
  memory_updated: 'updated',
  memory_forgotten: 'forgotten',
};

function optionsOf(value: unknown): ClientOption[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((option) => {
    if (!isObject(option) || id(option.id) === null) return [];
    return [
      {
        id: id(option.id) as number,
        displayName: str(option.displayName),
        clientId: str(option.clientId),
        clientType: str(option.clientType),
      },
    ];
  });
}

/**
 * One event of the reply applied to the panel. Events missing what they need, and types this
 * client does not know, change nothing.
 */
export function applyEvent(state: ReplyState, event: Event, ids: Ids): ReplyState {
  const type = typeof event.type === 'string' ? event.type : typeof event.event === 'string' ? event.event : '';
  if (event.done === true || type === 'done') {
    return { ...withSources(flush(state, ids, state.sources), state), waiting: false, finished: true };
  }
  if (type === 'error') {
    const message = str(event.message) || str(event.error);
    return message ? { ...state, streaming: '', waiting: false, finished: true, error: message } : state;
  }
  if (type === '' || type === 'text' || type === 'text_chunk') {
    const text = str(event.text);
    return text === '' ? state : { ...state, streaming: state.streaming + text };
  }
  switch (type) {
    case 'approval_required': {
      const actionId = str(event.actionId) || (typeof event.actionId === 'number' ? String(event.actionId) : '');
      if (!actionId) return state;
      const flushed = flush(state, ids);
      const approval: Approval = { actionId, title: str(event.title) || translate('Confirm action'), preview: str(event.preview) };
      if (event.patientId !== undefined) approval.patientId = event.patientId;
      if (event.patientCode !== undefined) approval.patientCode = event.patientCode;
      if (isObject(event.appointment)) approval.appointment = event.appointment;
      return { ...flushed, approval };
    }
    case 'assistant_action': {
      const flushed = flush(state, ids);
      const message: PanelMessage = { id: ids.next(), role: 'assistant_action', action: normalizeAction(event.action, ids.now()) };
      return { ...flushed, messages: [...flushed.messages, message] };
    }
    case 'report_ready':
    case 'document_ready': {
      const downloadUrl = str(event.downloadUrl);
      if (!downloadUrl) return state;
      return {
        ...state,
        artifact: {
          kind: type === 'report_ready' ? 'report' : 'document',
          title: str(event.title) || translate('Clinical document'),
          downloadUrl,
          format: event.format === 'docx' ? 'docx' : 'pdf',
        },
      };
    }
    case 'clarify': {
      const questions = Array.isArray(event.questions)
        ? event.questions.filter((q): q is string => typeof q === 'string' && q.trim() !== '')
        : [];
      const text = str(event.text) || translate(CLARIFY_FALLBACK);
      const content = questions.length > 0 ? `${text}\n\n${questions.map((q) => `- ${q}`).join('\n')}` : text;
      const flushed = flush(state, ids);
      return { ...flushed, messages: [...flushed.messages, { id: ids.next(), role: 'assistant', content }] };
    }
    case 'disambiguate': {
      const options = optionsOf(event.options);
      if (options.length === 0) return state;
      return { ...state, disambiguation: { name: str(event.name), originalMessage: str(event.originalMessage), options } };
    }
    case 'memory_saved':
    case 'memory_updated':
    case 'memory_forgotten': {
      const note = str(event.note);
      if (!note) return state;
      const scope = event.scope === 'patient' ? 'patient' : 'therapist';
      const prior = event.priorMemoryMd;
      const message: PanelMessage = {
        id: ids.next(),
        role: 'memory_chip',
        note,
        scope,
        patientId: id(event.patientId),
        client: str(event.client),
        priorMemoryMd: typeof prior === 'string' ? prior : null,
        action: MEMORY_EVENTS[type] as MemoryAction,
        status: 'saved',
      };
      const flushed = flush(state, ids);
      return { ...flushed, messages: [...flushed.messages, message] };
    }
    case 'batch_assessment_picker': {
      const patients = Array.isArray(event.patients)
        ? event.patients.flatMap((p) =>
            isObject(p) && id(p.id) !== null ? [{ id: id(p.id) as number, name: str(p.name), clientId: str(p.clientId) }] : [],
          )
        : [];
      const assessmentType = str(event.assessmentType);
      if (!assessmentType) return state;
      return {
        ...state,
        batch: {
          assessmentType,
          spreadOption: event.spreadOption === 'spread' ? 'spread' : 'now',
          actionId: str(event.actionId),
          patients,
          selected: patients.map((p) => p.id),
        },
      };
    }
    case 'sources':
      return { ...state, sources: sourcesOf(event) };
    default:
      return state;
  }
}

/** What a stream that stopped without "done" leaves: the text so far, kept, and a line saying it is cut. */
export function endOfStream(state: ReplyState, ids: Ids): ReplyState {
  if (state.finished) return state;
  return { ...flush(state, ids, state.sources), waiting: false, finished: true, error: state.error ?? translate(CUT_OFF) };
}

/**
 * Reads a reply body, handing each change to `update` as a function of the panel's state at that
 * moment (so what the clinician does meanwhile is kept). An "error" event ends the reply with its
 * sentence; a body that ends without "done" keeps what came and says it was cut off.
 */
export async function readReply(
  response: Response,
  update: (change: (state: ReplyState) => ReplyState) => void,
  ids: Ids = defaultIds(),
  signal?: AbortSignal,
): Promise<void> {
  try {
    await readDataStream(response, {
      signal,
      onEvent: (event) => update((state) => (state.finished ? state : applyEvent(state, event, ids))),
    });
  } catch (error) {
    if (error instanceof StreamError) {
      const message = error.message;
      update((state) => (state.finished ? state : { ...state, streaming: '', waiting: false, finished: true, error: message }));
      return;
    }
    throw error;
  }
  update((state) => endOfStream(state, ids));
}
