import { describe, expect, it } from 'vitest';
import { readDataStream, StreamError } from './dataStream';

function streamOf(chunks: string[]): Response {
  const encoder = new TextEncoder();
  return new Response(
    new ReadableStream({
      start(controller) {
        for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
        controller.close();
      },
    }),
  );
}

describe('readDataStream', () => {
  it.each([
    ['one chunk', ['data: {"text":"Hello "}\n\ndata: {"text":"there"}\n\n']],
    ['a line split across chunks', ['data: {"te', 'xt":"Hello "}\n', '\ndata: {"text":"there"}\n']],
    ['a last line without newline', ['data: {"text":"Hello "}\n', 'data: {"text":"there"}']],
    [
      'bad lines and other fields skipped',
      ['data: {oops\n', ': comment\n', 'data: {"text":"Hello "}\r\n', 'data: [DONE]\n', 'event: x\n', 'data: {"text":"there"}\n'],
    ],
    ['no space after the colon', ['data:{"text":"Hello "}\n\ndata:  {"text":"there"}\n\n']],
    ['a JSON payload split mid-word', ['data: {"text":"Hello "}\ndata: {"text":"th', 'ere"}\n']],
  ])('appends text parts in order: %s', async (_label, chunks) => {
    expect(await readDataStream(streamOf(chunks))).toBe('Hello there');
  });

  it('keeps characters whose bytes are split between chunks', async () => {
    const bytes = new TextEncoder().encode('data: {"text":"café ✓"}\n');
    const response = new Response(
      new ReadableStream({
        start(controller) {
          controller.enqueue(bytes.slice(0, 19));
          controller.enqueue(bytes.slice(19));
          controller.close();
        },
      }),
    );
    expect(await readDataStream(response)).toBe('café ✓');
  });

  it('stops at an error event with its message, after reporting the text so far', async () => {
    const seen: string[] = [];
    await expect(
      readDataStream(streamOf(['data: {"text":"Part"}\n', 'data: {"error":"Model unavailable."}\n', 'data: {"text":"never"}\n']), {
        onText: (text) => seen.push(text),
      }),
    ).rejects.toEqual(new StreamError('Model unavailable.'));
    expect(seen).toEqual(['Part']);
  });
});
