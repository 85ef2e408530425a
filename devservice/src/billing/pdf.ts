import { type PDFFont, PDFDocument, type PDFPage, rgb, StandardFonts } from 'pdf-lib';

/** Helvetica covers Latin-1 only; anything else prints as "?" rather than failing the whole file. */
const printable = (text: string) => text.replace(/[^\x20-\x7e\xa0-\xff]/g, '?');

const [WIDTH, HEIGHT, MARGIN] = [612, 792, 48];
const INK = rgb(0.11, 0.11, 0.13);
const MUTED = rgb(0.42, 0.42, 0.47);
const BRAND = rgb(0.376, 0.278, 0.933);
const RULE = rgb(0.85, 0.85, 0.88);

export interface Column {
  title: string;
  /** Share of the table's width. */
  share: number;
  align?: 'left' | 'right';
}

export interface BillingDocument {
  title: string;
  number: string;
  /** The provider block at the top left: name first. */
  provider: string[];
  /** Label and value pairs at the top right (dates, client, codes). */
  facts: [string, string][];
  columns: Column[];
  rows: string[][];
  totals: [string, string][];
  notes: string[];
}

/** Cuts a text to fit a width, with an ellipsis when it had to be cut. */
function fit(text: string, width: number, font: PDFFont, size: number): string {
  const value = printable(text);
  if (font.widthOfTextAtSize(value, size) <= width) return value;
  let cut = value;
  while (cut.length > 1 && font.widthOfTextAtSize(`${cut}...`, size) > width) cut = cut.slice(0, -1);
  return `${cut}...`;
}

function wrap(text: string, width: number, font: PDFFont, size: number): string[] {
  const lines: string[] = [];
  let current = '';
  for (const word of printable(text).split(/\s+/)) {
    const next = current ? `${current} ${word}` : word;
    if (font.widthOfTextAtSize(next, size) <= width || !current) current = next;
    else {
      lines.push(current);
      current = word;
    }
  }
  if (current) lines.push(current);
  return lines;
}

/**
 * A US-letter billing document: provider and facts side by side, one table that continues on a
 * new page (with its header again) when it runs long, totals, then the notes. Cells are cut to
 * their column, so nothing runs off the page or over its neighbour.
 */
export async function billingPdf(document: BillingDocument): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.setTitle(`${document.title} ${document.number}`);
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  const tableWidth = WIDTH - 2 * MARGIN;
  const shares = document.columns.reduce((a, c) => a + c.share, 0);
  const widths = document.columns.map((c) => (c.share / shares) * tableWidth);
  let page: PDFPage = doc.addPage([WIDTH, HEIGHT]);
  let y = HEIGHT - MARGIN;

  const text = (value: string, x: number, at: number, size = 10, face = font, color = INK) =>
    page.drawText(printable(value), { x, y: at, size, font: face, color });

  // Heading
  text(document.title, MARGIN, y - 4, 20, bold, BRAND);
  const numberText = printable(document.number);
  text(numberText, WIDTH - MARGIN - bold.widthOfTextAtSize(numberText, 12), y, 12, bold);
  y -= 34;
  const half = tableWidth / 2 - 10;
  let left = y;
  document.provider.forEach((line, i) => {
    text(
      fit(line, half, i === 0 ? bold : font, i === 0 ? 11 : 9.5),
      MARGIN,
      left,
      i === 0 ? 11 : 9.5,
      i === 0 ? bold : font,
      i === 0 ? INK : MUTED,
    );
    left -= i === 0 ? 15 : 13;
  });
  let right = y;
  const factX = MARGIN + tableWidth / 2 + 10;
  for (const [label, value] of document.facts) {
    text(label, factX, right, 8.5, font, MUTED);
    text(fit(value, half - 100, bold, 9.5), factX + 100, right, 9.5, bold);
    right -= 13;
  }
  y = Math.min(left, right) - 14;

  const header = () => {
    page.drawRectangle({ x: MARGIN, y: y - 5, width: tableWidth, height: 18, color: rgb(0.95, 0.94, 1) });
    let x = MARGIN;
    document.columns.forEach((column, i) => {
      const width = widths[i] ?? 0;
      const title = fit(column.title, width - 8, bold, 8.5);
      const at = column.align === 'right' ? x + width - 4 - bold.widthOfTextAtSize(title, 8.5) : x + 4;
      text(title, at, y, 8.5, bold);
      x += width;
    });
    y -= 20;
  };
  header();
  for (const row of document.rows) {
    if (y < MARGIN + 60) {
      page = doc.addPage([WIDTH, HEIGHT]);
      y = HEIGHT - MARGIN;
      header();
    }
    let x = MARGIN;
    document.columns.forEach((column, i) => {
      const width = widths[i] ?? 0;
      const cell = fit(row[i] ?? '', width - 8, font, 9);
      const at = column.align === 'right' ? x + width - 4 - font.widthOfTextAtSize(cell, 9) : x + 4;
      text(cell, at, y, 9);
      x += width;
    });
    page.drawLine({
      start: { x: MARGIN, y: y - 5 },
      end: { x: MARGIN + tableWidth, y: y - 5 },
      thickness: 0.5,
      color: RULE,
    });
    y -= 17;
  }
  if (document.rows.length === 0) {
    text('No entries.', MARGIN + 4, y, 9, font, MUTED);
    y -= 17;
  }
  y -= 6;
  for (const [label, value] of document.totals) {
    if (y < MARGIN + 20) {
      page = doc.addPage([WIDTH, HEIGHT]);
      y = HEIGHT - MARGIN;
    }
    const shown = printable(value);
    text(label, MARGIN + tableWidth - 220, y, 10, bold);
    text(shown, MARGIN + tableWidth - 4 - bold.widthOfTextAtSize(shown, 10), y, 10, bold);
    y -= 15;
  }
  y -= 10;
  for (const note of document.notes) {
    for (const line of wrap(note, tableWidth, font, 8.5)) {
      if (y < MARGIN) {
        page = doc.addPage([WIDTH, HEIGHT]);
        y = HEIGHT - MARGIN;
      }
      text(line, MARGIN, y, 8.5, font, MUTED);
      y -= 11.5;
    }
    y -= 4;
  }
  return doc.save();
}
