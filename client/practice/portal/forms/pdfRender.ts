import { getDocument, GlobalWorkerOptions } from 'pdfjs-dist/legacy/build/pdf.mjs';
// Bundled with the app, so showing a PDF needs nothing from outside.
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';

GlobalWorkerOptions.workerSrc = workerUrl;

export interface RenderedPage {
  image: string;
  width: number;
  height: number;
}

/** Every page drawn at `width` pixels as an image, for fields to be laid over. No scripts run. */
export async function renderPages(bytes: Uint8Array, width: number): Promise<RenderedPage[]> {
  const doc = await getDocument({ data: bytes, isEvalSupported: false, enableXfa: false, verbosity: 0 }).promise;
  const pages: RenderedPage[] = [];
  for (let n = 1; n <= doc.numPages; n += 1) {
    const page = await doc.getPage(n);
    const base = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: width / base.width });
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(viewport.width);
    canvas.height = Math.round(viewport.height);
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no canvas');
    await page.render({ canvas, canvasContext: context, viewport }).promise;
    pages.push({ image: canvas.toDataURL('image/png'), width: canvas.width, height: canvas.height });
  }
  await doc.destroy();
  return pages;
}
