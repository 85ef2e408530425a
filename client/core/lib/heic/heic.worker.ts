import { decodeHeic } from './heicDecode';

// Decoding a phone photo takes long enough to freeze the page, so it runs here.
self.onmessage = async (event: MessageEvent<Uint8Array>) => {
  try {
    const pixels = await decodeHeic(event.data);
    self.postMessage({ ok: true, pixels }, { transfer: [pixels.data.buffer] });
  } catch {
    self.postMessage({ ok: false });
  }
};
