import { describe, expect, it } from 'vitest';
import { answeringOffline, applyEvent, CUT_OFF, emptyReply, readReply, type Ids } from './stream.logic';
import type { ReplyState } from './types';

const fixedIds = (): Ids => {
  let n = 0;
  return { next: () => `m${(n += 1)}`, now: () => 1700000000000 };
};

const waiting = (): ReplyState => ({ ...emptyReply(), waiting: true });

/** A response whose body arrives in exactly these chunks. */
function chunked(...chunks: string[]): Response {
  const encoder = new TextEncoder();
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
      controller.close();
    },
  });
  return new Response(body, { headers: { 'Content-Type': 'text/event-stream' } });
}

const data = (event: unknown) => `data: ${JSON.stringify(event)}\n\n`;

async function read(...chunks: string[]): Promise<ReplyState> {
  let state = waiting();
  await readReply(chunked(...chunks), (change) => (state = change(state)), fixedIds());
  return state;
}

describe('reply events', () => {
  it.each<[string, Record<string, unknown>[], Partial<ReplyState> | ((s: ReplyState) => void)]>([
    ['text chunks append in order', [{ text: 'Hello ' }, { text: 'there' }], { streaming: 'Hello there' }],
    [
      'done turns the text into a message with the kept sources',
      [
        { text: 'Two sessions.' },
        { type: 'sources', items: [{ kind: 'record', label: 'Session 3/2' }], fromGeneralKnowledge: false },
        { type: 'done' },
      ],
      (s) => {
        expect(s.messages).toEqual([
          {
            id: 'm1',
            role: 'assistant',
            content: 'Two sessions.',
            sources: { items: [{ kind: 'record', label: 'Session 3/2' }], fromGeneralKnowledge: false },
          },
        ]);
        expect(s.waiting).toBe(false);
      },
    ],
    ['any object with done true ends the reply', [{ text: 'x' }, { done: true }], (s) => expect(s.finished).toBe(true)],
    ['blank streamed text adds no message', [{ text: '  ' }, { done: true }], (s) => expect(s.messages).toEqual([])],
    [
      'approval_required splits the reply around the card',
      [
        { text: 'Before.' },
        { type: 'approval_required', actionId: 'a1', title: 'Book Maya', preview: 'Tue 10:00' },
        { text: 'After.' },
        { done: true },
      ],
      (s) => {
        expect(s.messages.map((m) => ('content' in m ? m.content : m.role))).toEqual(['Before.', 'After.']);
        expect(s.approval).toEqual({ actionId: 'a1', title: 'Book Maya', preview: 'Tue 10:00' });
      },
    ],
    [
      'approval without a title says "Confirm action"',
      [{ type: 'approval_required', actionId: 7 }],
      (s) => expect(s.approval?.title).toBe('Confirm action'),
    ],
    ['approval without an action id is ignored', [{ type: 'approval_required', title: 'x' }], { approval: null }],
    [
      'assistant_action becomes a normalised card',
      [{ type: 'assistant_action', action: { kind: 'create_follow_up_task', title: 'Call back', payload: { description: 'Call Maya' } } }],
      (s) =>
        expect(s.messages[0]).toMatchObject({
          role: 'assistant_action',
          action: { kind: 'create_follow_up_task', status: 'ready', summary: '' },
        }),
    ],
    [
      'report_ready is an artifact in Word when asked',
      [{ type: 'report_ready', title: 'Caseload report', downloadUrl: '/agent/artifacts/1', format: 'docx' }],
      { artifact: { kind: 'report', title: 'Caseload report', downloadUrl: '/agent/artifacts/1', format: 'docx' } },
    ],
    [
      'document_ready without a title is a "Clinical document" PDF',
      [{ type: 'document_ready', downloadUrl: '/agent/artifacts/2' }],
      { artifact: { kind: 'document', title: 'Clinical document', downloadUrl: '/agent/artifacts/2', format: 'pdf' } },
    ],
    ['an artifact without a download address is ignored', [{ type: 'document_ready', title: 'x' }], { artifact: null }],
    [
      'clarify lists its questions under the text',
      [{ type: 'clarify', questions: ['Which client?', 'Which day?'] }],
      (s) => expect(s.messages[0]).toMatchObject({ content: 'I need a little more detail.\n\n- Which client?\n- Which day?' }),
    ],
    [
      'disambiguate keeps the valid options only',
      [
        {
          type: 'disambiguate',
          name: 'Sam',
          originalMessage: 'book Sam',
          options: [{ id: 4, displayName: 'Sam Lee', clientId: 'C-4', clientType: 'individual' }, { displayName: 'no id' }],
        },
      ],
      (s) =>
        expect(s.disambiguation).toEqual({
          name: 'Sam',
          originalMessage: 'book Sam',
          options: [{ id: 4, displayName: 'Sam Lee', clientId: 'C-4', clientType: 'individual' }],
        }),
    ],
    ['disambiguate without options is ignored', [{ type: 'disambiguate', name: 'Sam', options: 'x' }], { disambiguation: null }],
    [
      'memory events become notices',
      [
        { type: 'memory_saved', note: 'Prefers DAP notes', scope: 'therapist', priorMemoryMd: '' },
        { type: 'memory_updated', note: 'Sees Maya biweekly', scope: 'patient', patientId: '12', client: 'Maya', priorMemoryMd: 'Weekly' },
        { type: 'memory_forgotten', note: 'Old note', scope: 'patient', patientId: 3 },
      ],
      (s) =>
        expect(s.messages.map((m) => (m.role === 'memory_chip' ? [m.action, m.scope, m.patientId, m.priorMemoryMd] : null))).toEqual([
          ['saved', 'therapist', null, ''],
          ['updated', 'patient', 12, 'Weekly'],
          ['forgotten', 'patient', 3, null],
        ]),
    ],
    ['a memory event without a note is ignored', [{ type: 'memory_saved', scope: 'therapist' }], { messages: [] }],
    [
      'the batch picker preselects every client',
      [
        {
          type: 'batch_assessment_picker',
          assessmentType: 'PHQ-9',
          actionId: 'b1',
          patients: [{ id: 1, name: 'A' }, { id: 2, name: 'B' }, { name: 'no id' }],
        },
      ],
      (s) => expect(s.batch).toMatchObject({ assessmentType: 'PHQ-9', spreadOption: 'now', selected: [1, 2] }),
    ],
    ['an unknown type is ignored, even with text', [{ type: 'thinking', text: 'hmm' }], { streaming: '', messages: [] }],
    [
      'an error event ends the reply with its message',
      [{ text: 'partial' }, { type: 'error', message: 'Try later.' }],
      { error: 'Try later.', waiting: false, streaming: '' },
    ],
  ])('%s', (_name, events, expected) => {
    const ids = fixedIds();
    const state = events.reduce((s, e) => applyEvent(s, e, ids), waiting());
    if (typeof expected === 'function') expected(state);
    else expect(state).toMatchObject(expected);
  });
});

describe('reading a reply body', () => {
  it('joins an event split across chunks and emits it once', async () => {
    const event = data({ text: 'Maya is booked.' });
    const state = await read(event.slice(0, 9), event.slice(9), data({ done: true }));
    expect(state.messages).toEqual([{ id: 'm1', role: 'assistant', content: 'Maya is booked.' }]);
    expect(state.error).toBeNull();
  });

  it('handles a last event not followed by a blank line', async () => {
    const state = await read(data({ text: 'ok' }), 'data: {"done":true}');
    expect(state).toMatchObject({ finished: true, error: null, messages: [{ content: 'ok' }] });
  });

  it('skips lines that are not JSON and the [DONE] marker', async () => {
    const state = await read('data: {not json\n\n', ': comment\n\n', data({ text: 'fine' }), data({ done: true }), 'data: [DONE]\n\n');
    expect(state.messages).toHaveLength(1);
  });

  it('keeps the text of a stream that ends without "done" and says it was cut off', async () => {
    const state = await read(data({ text: 'Half an ans' }));
    expect(state).toMatchObject({ waiting: false, error: CUT_OFF, messages: [{ content: 'Half an ans' }] });
  });

  it('ends on an "error" field with its sentence and ignores what follows', async () => {
    const state = await read(data({ text: 'x' }), data({ error: 'The AI service cannot be reached right now.' }), data({ text: 'late' }));
    expect(state).toMatchObject({ error: 'The AI service cannot be reached right now.', messages: [], waiting: false });
  });

  it('ignores events after "done"', async () => {
    const state = await read(data({ text: 'a' }), data({ done: true }), data({ text: 'b' }), data({ done: true }));
    expect(state.messages).toHaveLength(1);
  });
});

describe('the online/offline dot', () => {
  const online = { id: 'a', role: 'assistant' as const, content: 'From the service.' };
  const offline = { id: 'b', role: 'assistant' as const, content: 'From the laptop.', offline: true };
  it.each([
    ['no reply yet', [], undefined, false],
    ['the last reply came from the local model', [online, offline], undefined, true],
    ['a local answer is still streaming after an online one', [online], true, true],
    ['an online answer is streaming after a local one', [offline], false, false],
  ] as const)('%s', (_case, messages, arriving, expected) => {
    expect(answeringOffline(messages, arriving)).toBe(expected);
  });
});
