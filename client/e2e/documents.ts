import { PDFDocument, StandardFonts } from 'pdf-lib';

/** A one-page follow-up letter, as another agency would send it, plus a scanned page with no text. */
export async function followUpPdf(): Promise<Buffer> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const page = pdf.addPage([595, 842]);
  const lines = [
    'Psychiatry follow-up',
    'Medications: sertraline 100 mg daily, started 2025-02-20.',
    'Substance use: two glasses of wine on weekends.',
    'GAD-7: 11 (2025-03-09)',
  ];
  lines.forEach((line, i) => page.drawText(line, { x: 50, y: 780 - i * 20, size: 12, font }));
  pdf.addPage([595, 842]);
  return Buffer.from(await pdf.save());
}
