/**
 * `for await (const chunk of stream)` over a ReadableStream, which the desktop window's engine
 * does not offer and libraries rely on (the PDF reader collects a page's text that way). Installed
 * once at start, only where the engine lacks it; with it, iteration behaves as the standard says:
 * leaving the loop early cancels the stream unless asked not to, and the reader's lock is always
 * released.
 */
interface StreamLike {
  prototype: { getReader(): ReadableStreamDefaultReader<unknown> };
}

export function installStreamIteration(target: StreamLike | undefined = globalThis.ReadableStream): void {
  if (!target || Symbol.asyncIterator in target.prototype) return;
  async function* values(this: { getReader(): ReadableStreamDefaultReader<unknown> }, options?: { preventCancel?: boolean }) {
    const reader = this.getReader();
    let finished = false;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          finished = true;
          return;
        }
        yield value;
      }
    } finally {
      if (!finished && !options?.preventCancel) await reader.cancel().catch(() => undefined);
      reader.releaseLock();
    }
  }
  for (const key of ['values', Symbol.asyncIterator]) {
    Object.defineProperty(target.prototype, key, { value: values, configurable: true, writable: true });
  }
}
