import fontkit from '@pdf-lib/fontkit';
import { PDFDocument, rgb, type PDFFont, type PDFPage } from 'pdf-lib';

/**
 * Clinical documents (notes, safety plans, summaries) as PDF, drawn from plain text only: nothing
 * a clinician or client typed is ever read as markup. One Unicode font is embedded so names and
 * accents print as typed; characters the font lacks are counted so the caller can say so instead
 * of silently printing boxes.
 */
export interface TextPdfBlock {
  heading?: string;
  text: string;
}

export interface TextPdfDocument {
  title: string;
  /** Lines under the title: client, date, author. */
  meta?: string[];
  blocks: TextPdfBlock[];
  /** Printed at the foot of every page. */
  footer?: string;
}

export interface TextPdfResult {
  bytes: Uint8Array;
  pages: number;
  /** Characters drawn as a placeholder because the font has no shape for them. */
  missingCharacters: string[];
}

export interface TextPdfFonts {
  regular: Uint8Array;
  bold: Uint8Array;
}

const PAGE = { width: 612, height: 792, margin: 54 };
const SIZE = { title: 16, heading: 11.5, body: 10.5, meta: 9.5, footer: 8 };
const LEADING = 1.35;

let fontCache: Promise<TextPdfFonts> | null = null;

/** The bundled fonts, loaded once and only when a PDF is made (they are large). */
export function loadBundledFonts(): Promise<TextPdfFonts> {
  fontCache ??= (async () => {
    const [regularUrl, boldUrl] = await Promise.all([
      import('dejavu-fonts-ttf/ttf/DejaVuSans.ttf?url'),
      import('dejavu-fonts-ttf/ttf/DejaVuSans-Bold.ttf?url'),
    ]);
    const load = async (url: string) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error('The PDF font could not be loaded.');
      return new Uint8Array(await response.arrayBuffer());
    };
    const [regular, bold] = await Promise.all([load(regularUrl.default), load(boldUrl.default)]);
    return { regular, bold };
  })().catch((error: unknown) => {
    fontCache = null;
    throw error;
  });
  return fontCache;
}

/** Splits one paragraph into lines that fit `width`, breaking long words when they alone overflow. */
export function wrapLine(text: string, width: number, measure: (s: string) => number): string[] {
  const words = text.split(/ +/);
  const lines: string[] = [];
  let line = '';
  const push = (word: string) => {
    const candidate = line ? `${line} ${word}` : word;
    if (measure(candidate) <= width) {
      line = candidate;
      return;
    }
    if (line) lines.push(line);
    line = '';
    if (measure(word) <= width) {
      line = word;
      return;
    }
    let piece = '';
    for (const char of Array.from(word)) {
      if (piece && measure(piece + char) > width) {
        lines.push(piece);
        piece = '';
      }
      piece += char;
    }
    line = piece;
  };
  for (const word of words) push(word);
  lines.push(line);
  return lines;
}

/** Text as the PDF can hold it: tabs as spaces, other control characters dropped, CRLF as LF. */
export function cleanText(text: string): string {
  return (
    text
      .replace(/\r\n?/g, '\n')
      .replace(/\t/g, '    ')
      // eslint-disable-next-line no-control-regex -- removing control characters is the point
      .replace(/[\u0000-\u0008\u000B-\u001F\u007F]/g, '')
  );
}

export async function buildTextPdf(doc: TextPdfDocument, fonts?: TextPdfFonts): Promise<TextPdfResult> {
  const { regular, bold } = fonts ?? (await loadBundledFonts());
  const pdf = await PDFDocument.create();
  pdf.registerFontkit(fontkit);
  pdf.setTitle(cleanText(doc.title));
  pdf.setProducer('Nuvo');
  pdf.setCreator('Nuvo');
  const body = await pdf.embedFont(regular, { subset: true });
  const strong = await pdf.embedFont(bold, { subset: true });
  const known = new Set(body.getCharacterSet());
  const missing = new Set<string>();
  const drawable = (text: string) =>
    Array.from(text)
      .map((char) => {
        if (char === ' ' || known.has(char.codePointAt(0)!)) return char;
        missing.add(char);
        return '?';
      })
      .join('');

  const width = PAGE.width - PAGE.margin * 2;
  let page: PDFPage = pdf.addPage([PAGE.width, PAGE.height]);
  let y = PAGE.height - PAGE.margin;
  const newPage = () => {
    page = pdf.addPage([PAGE.width, PAGE.height]);
    y = PAGE.height - PAGE.margin;
  };
  const write = (text: string, font: PDFFont, size: number, colour = rgb(0.1, 0.1, 0.12)) => {
    for (const paragraph of cleanText(text).split('\n')) {
      const lines = wrapLine(drawable(paragraph), width, (s) => font.widthOfTextAtSize(s, size));
      for (const line of lines) {
        if (y - size * LEADING < PAGE.margin + SIZE.footer * 2) newPage();
        y -= size * LEADING;
        if (line) page.drawText(line, { x: PAGE.margin, y, size, font, color: colour });
      }
    }
  };

  write(doc.title, strong, SIZE.title);
  for (const line of doc.meta ?? []) write(line, body, SIZE.meta, rgb(0.35, 0.35, 0.4));
  for (const block of doc.blocks) {
    y -= SIZE.body * 0.8;
    if (block.heading) write(block.heading, strong, SIZE.heading);
    write(block.text, body, SIZE.body);
  }

  const pages = pdf.getPages();
  pages.forEach((each, index) => {
    const label = drawable(cleanText(`${doc.footer ? `${doc.footer} · ` : ''}${index + 1} / ${pages.length}`).replace(/\n/g, ' '));
    each.drawText(label, { x: PAGE.margin, y: PAGE.margin / 2, size: SIZE.footer, font: body, color: rgb(0.45, 0.45, 0.5) });
  });

  return { bytes: await pdf.save(), pages: pages.length, missingCharacters: [...missing] };
}
