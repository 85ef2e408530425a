import { describe, expect, it } from 'vitest';
import { matchOfflineRoute, OfflineRouteTable, type OfflineRequest } from './routes.logic';

describe('the offline route table', () => {
  it('lists its entries in order', () => {
    expect(OfflineRouteTable.map((route) => [route.pattern, route.kind])).toEqual([
      ['/notebook/notes/:id/chat', 'notebook'],
      ['/agent/trainee/supervision-chat', 'supervision'],
      ['/practice-client/message', 'practice'],
      ['/practice-client/feedback', 'supervision'],
      ['/ai/risk-scan', 'risk_scan'],
    ]);
  });

  it.each<[string, string | null]>([
    ['/notebook/notes/n-41/chat', '/notebook/notes/:id/chat'],
    ['/notebook/notes/n-41/chat?scope=note', '/notebook/notes/:id/chat'],
    ['/notebook/notes/n-41/chat/extra', null],
    ['/notebook/notes/chat', null],
    ['/notebook/notes//chat', null],
    ['/notebook/notes/n-41', null],
    ['/agent/trainee/supervision-chat', '/agent/trainee/supervision-chat'],
    ['/practice-client/message', '/practice-client/message'],
    ['/practice-client/feedback', '/practice-client/feedback'],
    ['/ai/risk-scan?patient_id=p-7', '/ai/risk-scan'],
    ['/ai/risk-scan/', null],
    ['/ai/risk-scanner', null],
    ['/chat', null],
  ])('%s matches %s', (path, pattern) => {
    expect(matchOfflineRoute(path)?.pattern ?? null).toBe(pattern);
  });
});

const route = (pattern: string) => OfflineRouteTable.find((entry) => entry.pattern === pattern)!;
const turns = (count: number) => Array.from({ length: count }, (_, i) => ({ role: i % 2 ? 'client' : 'therapist', content: `turn ${i}` }));

function messagesOf(request: OfflineRequest) {
  if (request === 'not available') throw new Error('expected a request');
  return request.messages;
}

describe('request translations', () => {
  it('sends the last eight turns with their roles unchanged, then the question', () => {
    const request = route('/notebook/notes/:id/chat').request({ question: 'What is CBT?', messages: turns(10), scope: 'note' });
    const messages = messagesOf(request);
    expect(messages[0]!.role).toBe('system');
    expect(messages.slice(1, -1)).toEqual(turns(10).slice(2));
    expect(messages.at(-1)).toEqual({ role: 'user', content: 'What is CBT?' });
    expect(request).toMatchObject({ json: false, maxTokens: 800 });
  });

  it('role-plays the persona given, without a user turn', () => {
    const persona = { name: 'Jordan', presenting: 'panic attacks' };
    const withPersona = messagesOf(route('/practice-client/message').request({ persona, messages: turns(2) }));
    expect(withPersona[0]!.content).toContain(`fictional client for a training session: ${JSON.stringify(persona)}. Stay in character.`);
    expect(withPersona.slice(1)).toEqual(turns(2));
    const without = messagesOf(route('/practice-client/message').request({ messages: [] }));
    expect(without).toEqual([
      { role: 'system', content: 'You are role-playing a fictional therapy client for a training session. Stay in character.' },
    ]);
  });

  it('asks the risk scan for JSON, and answers a reply that is not JSON as no risk with the failure said', () => {
    const scan = route('/ai/risk-scan');
    const request = scan.request({ text: 'I have been thinking about ending it', patient_id: 'p-7' });
    expect(request).toMatchObject({ json: true, maxTokens: 400 });
    expect(messagesOf(request).at(-1)).toEqual({ role: 'user', content: 'I have been thinking about ending it' });
    expect(scan.answer('{"risk":true,"severity":"high","concerns":["suicidal ideation"]}')).toEqual({
      risk: true,
      severity: 'high',
      concerns: ['suicidal ideation'],
    });
    expect(scan.answer('Yes, there is risk.')).toEqual({ risk: false, error: 'parse failed' });
  });

  it.each([
    ['/notebook/notes/:id/chat', { answer: 'text' }],
    ['/agent/trainee/supervision-chat', { answer: 'text' }],
    ['/practice-client/message', { reply: 'text' }],
    ['/practice-client/feedback', { feedback: 'text' }],
  ])('%s answers %j', (pattern, body) => {
    expect(route(pattern).answer('text')).toEqual(body);
  });
});
