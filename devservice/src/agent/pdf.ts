import { PDFDocument, StandardFonts } from 'pdf-lib';

/** Helvetica covers Latin-1 only; anything else prints as "?" rather than failing the whole file. */
const printable = (text: string) => text.replace(/[^\n\x20-\x7e\xa0-\xff]/g, '?');

function wrap(line: string, width: number, measure: (s: string) => number): string[] {
  const words = line.split(' ');
  const lines: string[] = [];
  let current = '';
  for (const word of words) {
    const next = current ? `${current} ${word}` : word;
    if (measure(next) <= width || !current) current = next;
    else {
      lines.push(current);
      current = word;
    }
  }
  lines.push(current);
  return lines;
}

/** A plain US-letter PDF of a title and text, for drafts the assistant hands out. */
export async function textPdf(title: string, body: string): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  const [width, height, margin, size] = [612, 792, 56, 11];
  let page = doc.addPage([width, height]);
  let y = height - margin;
  page.drawText(printable(title), { x: margin, y, size: 15, font: bold });
  y -= 28;
  for (const paragraph of printable(body).split('\n')) {
    for (const line of wrap(paragraph, width - 2 * margin, (s) => font.widthOfTextAtSize(s, size))) {
      if (y < margin) {
        page = doc.addPage([width, height]);
        y = height - margin;
      }
      page.drawText(line, { x: margin, y, size, font });
      y -= size * 1.5;
    }
  }
  return doc.save();
}
