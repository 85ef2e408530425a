// A stand-in for an OpenAI-compatible chat-completions server (the local model server's protocol),
// for tests only: each request is answered by the scenario the test set.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo, Socket } from 'node:net';

export type Scenario =
  /** A role part, the given text parts (each line split across two writes), a final part, [DONE]. */
  | { kind: 'stream'; parts: string[] }
  /** The first text part, then an error event and [DONE], as the local server sends a failed generation. */
  | { kind: 'error-mid-stream'; parts: string[] }
  /** The first text part, then the connection drops without [DONE]. */
  | { kind: 'cut'; parts: string[] }
  /** A refusal with this status, in the OpenAI error shape. */
  | { kind: 'refuse'; status: number; message: string }
  /** Headers, then silence. */
  | { kind: 'silent' }
  /** A non-streamed answer with this content. */
  | { kind: 'complete'; content: string };

export interface FakeModelServer {
  /** Base address, e.g. http://127.0.0.1:40123. */
  url: string;
  scenario: Scenario;
  /** Each request's path and JSON body, in order. */
  requests: { path: string; body: Record<string, unknown> }[];
  /** Resolves when the server sees a connection it answered close early (the caller went away). */
  closedEarly: () => Promise<void>;
  close: () => Promise<void>;
}

const chunk = (delta: Record<string, unknown>, finish: string | null = null) =>
  `data: ${JSON.stringify({ id: 'chatcmpl-1', object: 'chat.completion.chunk', model: 'nuvo-local', choices: [{ index: 0, delta, finish_reason: finish }] })}\n\n`;

const errorBody = (message: string, type: string) => ({ error: { message, type }, detail: message });

async function writeSplit(res: ServerResponse, event: string): Promise<void> {
  // Half a line per write, so the reader has to join events across network chunks.
  const half = Math.floor(event.length / 2);
  res.write(event.slice(0, half));
  await new Promise((resolve) => setTimeout(resolve, 2));
  res.write(event.slice(half));
}

export async function startFakeModelServer(): Promise<FakeModelServer> {
  const sockets = new Set<Socket>();
  let earlyClose: () => void = () => {};
  const closedEarlyPromise = new Promise<void>((resolve) => (earlyClose = resolve));

  const fake: FakeModelServer = {
    url: '',
    scenario: { kind: 'stream', parts: [] },
    requests: [],
    closedEarly: () => closedEarlyPromise,
    close: () =>
      new Promise<void>((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };

  async function answer(req: IncomingMessage, res: ServerResponse): Promise<void> {
    let text = '';
    for await (const piece of req) text += String(piece);
    fake.requests.push({ path: req.url ?? '', body: JSON.parse(text) as Record<string, unknown> });
    res.on('close', () => {
      if (!res.writableFinished) earlyClose();
    });
    const s = fake.scenario;
    if (s.kind === 'refuse') {
      res.writeHead(s.status, { 'content-type': 'application/json' }).end(JSON.stringify(errorBody(s.message, 'x')));
      return;
    }
    if (s.kind === 'complete') {
      const body = {
        object: 'chat.completion',
        choices: [{ index: 0, message: { role: 'assistant', content: s.content } }],
      };
      res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(body));
      return;
    }
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
    if (s.kind === 'silent') {
      res.flushHeaders();
      return;
    }
    await writeSplit(res, chunk({ role: 'assistant' }));
    const parts = s.kind === 'stream' ? s.parts : s.parts.slice(0, 1);
    for (const part of parts) {
      if (res.destroyed) return;
      await writeSplit(res, chunk({ content: part }));
    }
    if (s.kind === 'cut') {
      // Let what was written leave first: a cut after a part, not instead of it.
      await new Promise((resolve) => setTimeout(resolve, 50));
      res.socket?.destroy();
      return;
    }
    if (s.kind === 'error-mid-stream') {
      res.write(`data: ${JSON.stringify(errorBody('generation failed', 'server_error'))}\n\n`);
    } else {
      res.write(chunk({}, 'stop'));
    }
    res.end('data: [DONE]\n\n');
  }

  const server: Server = createServer((req, res) => {
    answer(req, res).catch(() => res.destroy());
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  fake.url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return fake;
}
