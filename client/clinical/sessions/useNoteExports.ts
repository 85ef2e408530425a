import { useCallback } from 'react';
import { translate } from '../../core/i18n';
import { downloadAuthenticated, downloadBytes } from '../../core/lib/download';
import { exportFileName, notePdf } from './exports';
import type { NoteFormat, NoteMeta, Sections } from './note.logic';
import type { SessionRecord } from './types';

interface ExportOptions {
  patientId: number;
  record: SessionRecord | null;
  name: string;
  clinicianName: string;
  /** The note as it is when the export runs. */
  now: () => { meta: NoteMeta; format: NoteFormat; sections: Sections };
  setError: (error: string | null) => void;
  setNotice: (notice: string | null) => void;
}

/** The note as a PDF drawn here, or as the service's text export of the saved note. */
export function useNoteExports({ patientId, record, name, clinicianName, now: noteNow, setError, setNotice }: ExportOptions) {
  const exportPdf = useCallback(async () => {
    setNotice(null);
    // As the text export: only a saved note is exported, so what leaves is what the record holds.
    if (!record) {
      setError(translate('Save the note first.'));
      return;
    }
    const now = noteNow();
    try {
      const pdf = await notePdf({
        patientName: name,
        clinicianName,
        date: now.meta.session_date,
        format: now.format,
        duration: now.meta.duration_minutes,
        sections: now.sections,
        icd10: now.meta.icd10_codes,
        cpt: now.meta.cpt_code,
        amendments: record.amendments ?? [],
        record,
      });
      downloadBytes(exportFileName(name, now.meta.session_date, 'pdf'), pdf.bytes, 'application/pdf');
      if (pdf.missingCharacters.length)
        setNotice(translate('Some characters could not be drawn in the PDF; the text export keeps every character.'));
    } catch (e) {
      setError(
        translate('Failed to export session note: {message}', {
          message: e instanceof Error && e.message ? e.message : translate('Unknown error'),
        }),
      );
    }
  }, [name, clinicianName, record, noteNow, setError, setNotice]);

  const exportText = useCallback(async () => {
    if (!record) return;
    const failure = await downloadAuthenticated(
      `/patients/${patientId}/sessions/export?session_id=${record.id}`,
      exportFileName(name, noteNow().meta.session_date, 'txt'),
      translate('Unknown error'),
    );
    if (failure) setError(translate('Failed to export session note: {message}', { message: failure }));
  }, [record, patientId, name, noteNow, setError]);

  return { exportPdf, exportText };
}
