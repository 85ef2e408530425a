import { describe, expect, it } from 'vitest';
import { installStreamIteration } from './streamIteration';

/** A stream as an engine without async iteration offers it: a reader and nothing more. */
function bareStream(chunks: string[]) {
  const log: string[] = [];
  class Bare {
    getReader() {
      let next = 0;
      return {
        read: async () => (next < chunks.length ? { done: false, value: chunks[next++] } : { done: true, value: undefined }),
        cancel: async () => void log.push('cancel'),
        releaseLock: () => void log.push('release'),
      } as unknown as ReadableStreamDefaultReader<unknown>;
    }
  }
  installStreamIteration(Bare);
  return { stream: new Bare() as unknown as AsyncIterable<string> & { values(o?: object): AsyncIterable<string> }, log };
}

describe('async iteration where the engine lacks it', () => {
  it.each([
    ['read to the end', Infinity, {}, ['a', 'b', 'c'], ['release']],
    ['left early', 1, {}, ['a'], ['cancel', 'release']],
    ['left early without cancelling', 1, { preventCancel: true }, ['a'], ['release']],
  ])('%s', async (_case, stopAfter, options, expected, calls) => {
    const { stream, log } = bareStream(['a', 'b', 'c']);
    const seen: string[] = [];
    for await (const chunk of stream.values(options)) {
      seen.push(chunk);
      if (seen.length >= stopAfter) break;
    }
    expect(seen).toEqual(expected);
    expect(log).toEqual(calls);
  });

  it('leaves an engine that has it alone', () => {
    const before = ReadableStream.prototype[Symbol.asyncIterator as keyof ReadableStream];
    installStreamIteration();
    expect(ReadableStream.prototype[Symbol.asyncIterator as keyof ReadableStream]).toBe(before);
  });
});
