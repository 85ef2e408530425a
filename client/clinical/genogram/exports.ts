import { translate } from '../../core/i18n';
import { downloadBytes, downloadText } from '../../core/lib/download';
import { loadBundledFonts, wrapLine } from '../../core/lib/textPdf';
import { CANVAS_HEIGHT, CANVAS_WIDTH } from './types';

/**
 * Exports of a map, drawn from the canvas on screen: the SVG as it is (React built it from the
 * map, so every name in it is escaped text), a PNG rendered from that SVG on white, and for the
 * chart a US-letter landscape PDF with the title, the client, the map, its legend and the
 * clinical summary.
 */

/** The file name: the title as typed, less the characters no system accepts; without one, the tool's own name. */
export function mapFileName(title: string, fallback: 'nuvo-family-map' | 'nuvo-ecomap', extension: 'svg' | 'png' | 'pdf'): string {
  const stem = title
    .trim()
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u001f\u007f<>:"/\\|?*]+/g, '_')
    .replace(/^\.+/, '')
    .slice(0, 120);
  return `${stem || fallback}.${extension}`;
}

/** The map as a standalone SVG document: the whole 1200 × 760 canvas, without selection marks or hit areas. */
export function svgDocument(svg: SVGSVGElement): string {
  const copy = svg.cloneNode(true) as SVGSVGElement;
  copy.querySelectorAll('[data-selection]').forEach((node) => node.remove());
  copy.querySelectorAll('path[stroke="transparent"]').forEach((node) => node.remove());
  copy.querySelectorAll('[stroke^="var("]').forEach((node) => node.setAttribute('stroke', '#374151'));
  copy.setAttribute('viewBox', `0 0 ${CANVAS_WIDTH} ${CANVAS_HEIGHT}`);
  copy.setAttribute('width', String(CANVAS_WIDTH));
  copy.setAttribute('height', String(CANVAS_HEIGHT));
  copy.removeAttribute('style');
  copy.setAttribute('style', 'background:#ffffff');
  return `<?xml version="1.0" encoding="UTF-8"?>\n${new XMLSerializer().serializeToString(copy)}`;
}

export async function pngBytes(svg: SVGSVGElement, scale = 1): Promise<Uint8Array> {
  const url = URL.createObjectURL(new Blob([svgDocument(svg)], { type: 'image/svg+xml' }));
  try {
    const image = new Image();
    await new Promise<void>((resolve, reject) => {
      image.onload = () => resolve();
      image.onerror = () => reject(new Error('image'));
      image.src = url;
    });
    const canvas = document.createElement('canvas');
    canvas.width = CANVAS_WIDTH * scale;
    canvas.height = CANVAS_HEIGHT * scale;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('canvas');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!blob) throw new Error('png');
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    URL.revokeObjectURL(url);
  }
}

export const exportSvg = (svg: SVGSVGElement, fileName: string) => downloadText(fileName, svgDocument(svg), 'image/svg+xml');

export async function exportPng(svg: SVGSVGElement, fileName: string): Promise<void> {
  downloadBytes(fileName, await pngBytes(svg), 'image/png');
}

export interface PdfContent {
  title: string;
  clientName: string;
  summary: string;
  /** Legend lines: a colour and its meaning. */
  legend: { color: string; label: string }[];
}

const hex = (color: string) => {
  const n = Number.parseInt(color.replace('#', ''), 16);
  return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255] as const;
};

export async function pdfBytes(svg: SVGSVGElement, content: PdfContent): Promise<Uint8Array> {
  const [{ PDFDocument, rgb }, fontkit, fonts, png] = await Promise.all([
    import('pdf-lib'),
    import('@pdf-lib/fontkit').then((m) => m.default),
    loadBundledFonts(),
    pngBytes(svg, 2),
  ]);
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const regular = await doc.embedFont(fonts.regular, { subset: true });
  const bold = await doc.embedFont(fonts.bold, { subset: true });
  const width = 792;
  const height = 612;
  const margin = 18;
  let page = doc.addPage([width, height]);
  let y = height - margin - 16;
  page.drawText(content.title, { x: margin, y, size: 16, font: bold });
  y -= 16;
  if (content.clientName) {
    page.drawText(content.clientName, { x: margin, y, size: 10, font: regular, color: rgb(0.3, 0.33, 0.38) });
    y -= 8;
  }
  const image = await doc.embedPng(png);
  const legendWidth = content.legend.length ? 170 : 0;
  const boxWidth = width - margin * 2 - legendWidth;
  const boxHeight = y - margin - 70;
  const scale = Math.min(boxWidth / image.width, boxHeight / image.height);
  const imageHeight = image.height * scale;
  page.drawImage(image, { x: margin, y: y - imageHeight - 4, width: image.width * scale, height: imageHeight });
  let ly = y - 14;
  for (const item of content.legend.slice(0, 30)) {
    const [r, g, b] = hex(item.color);
    page.drawRectangle({ x: width - margin - legendWidth + 8, y: ly - 1, width: 8, height: 8, color: rgb(r, g, b) });
    page.drawText(item.label.slice(0, 40), { x: width - margin - legendWidth + 20, y: ly, size: 8, font: regular });
    ly -= 12;
  }
  y = y - imageHeight - 20;
  const lines = content.summary.trim()
    ? content.summary.split('\n').flatMap((paragraph) => wrapLine(paragraph, width - margin * 2, (s) => regular.widthOfTextAtSize(s, 9.5)))
    : [];
  if (lines.length) {
    page.drawText(translate('Clinical summary:'), { x: margin, y, size: 10, font: bold });
    y -= 14;
    for (const line of lines) {
      if (y < margin) {
        page = doc.addPage([width, height]);
        y = height - margin - 12;
      }
      page.drawText(line, { x: margin, y, size: 9.5, font: regular });
      y -= 13;
    }
  }
  return doc.save();
}

export async function exportPdf(svg: SVGSVGElement, fileName: string, content: PdfContent): Promise<void> {
  downloadBytes(fileName, await pdfBytes(svg, content), 'application/pdf');
}
