import { fireEvent, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import { AidButtons, AnalysisPanel, CheckPanel, useNoteAids } from './NoteAids';
import type { NoteMeta, Sections } from './note.logic';
import type { SessionRecord } from './types';

withCleanPlatform();

const meta: NoteMeta = {
  session_date: '2026-03-04',
  icd10_codes: 'F41.1',
  cpt_code: '90834',
  duration_minutes: 45,
  present_member_ids: [],
  speaker_map: {},
  relational_modality: '',
};
const written: Sections = {
  subjective: 'Panic twice on the train.',
  objective: 'Exposure.',
  assessment: 'Denies SI.',
  plan: 'Practice daily.',
};
const signed: SessionRecord = { id: 7, patient_id: 1, signed_at: '2026-03-04T18:00:00Z', cosign_status: 'none', ai_feedback: '' };

function Harness({ locked, sections, record }: { locked: boolean; sections: Sections; record: SessionRecord | null }) {
  const [error, setError] = useState<string | null>(null);
  const [converted, setConverted] = useState('');
  const aids = useNoteAids({
    patientId: 1,
    patient: { client_id: 'C-1' },
    record,
    ready: true,
    workspace: {},
    now: () => ({ sections, format: 'SOAP', meta, intake: false, caseType: 'individual' }),
    setRecord: () => undefined,
    replaceFormat: (format, next) => setConverted(`${format}:${next.subjective ?? ''}`),
    onError: setError,
  });
  return (
    <>
      <AidButtons aids={aids} locked={locked} format="SOAP" onDictate={() => undefined} />
      <CheckPanel check={aids.check} />
      <AnalysisPanel state={aids.analysis} />
      {error && <div data-testid="editor-error">{error}</div>}
      <div data-testid="converted">{converted}</div>
    </>
  );
}

const stream = (...texts: string[]) =>
  new Response(texts.map((text) => `data: ${JSON.stringify({ text })}\n\n`).join('') + 'data: [DONE]\n\n', {
    headers: { 'content-type': 'text/event-stream' },
  });

describe('the note’s AI aids', () => {
  it('on a locked note: no conversion, no combined run, and the analysis is stored as its side field only', async () => {
    const service = installFakeService({
      ...sessionScript('licensed'),
      'POST /ai/analyze-notes': stream('## Summary\n', 'Panic is easing; consider F41.0 and review the exposure hierarchy next session.'),
      'PUT /patients/1/sessions/7': json({ ...signed, ai_feedback: 'stored' }),
    });
    renderInSessions(<Harness locked sections={written} record={signed} />);
    expect(await screen.findByRole('button', { name: 'Analysis only' })).toBeEnabled();
    expect(screen.queryByRole('button', { name: 'Convert' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Dictate' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Generate Analysis + Treatment Plan' })).toBeDisabled();
    fireEvent.click(screen.getByRole('button', { name: 'Analysis only' }));
    expect(await screen.findByTestId('analysis-card')).toHaveTextContent('F41.0');
    await waitFor(() => expect(service.calls.some((call) => call.method === 'PUT')).toBe(true));
    const put = service.calls.find((call) => call.method === 'PUT')!;
    expect(Object.keys(put.body as object)).toEqual(['ai_feedback']);
  });

  it('refuses to check an empty note without asking the service', async () => {
    const service = installFakeService({ ...sessionScript('licensed') });
    renderInSessions(<Harness locked={false} sections={{ subjective: ' ', objective: '', assessment: '', plan: '' }} record={null} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Check note & source' }));
    expect(await screen.findByText('Write or generate the note first, then check compliance.')).toBeInTheDocument();
    expect(service.calls.some((call) => call.path === '/ai/note-check')).toBe(false);
  });

  it('marks each check and sends the flattened note with the workspace source', async () => {
    const service = installFakeService({
      ...sessionScript('licensed'),
      'POST /ai/note-check': json({
        summary: '1 to fix, 1 to review, 1 passed.',
        grounding: { source_provided: false },
        checks: [
          { id: 'a', severity: 'fail', title: 'No diagnosis', detail: 'x' },
          { id: 'b', severity: 'warn', title: 'No follow-up stated', detail: 'y' },
          { id: 'c', severity: 'info', title: 'Interventions named', detail: 'z' },
        ],
      }),
    });
    renderInSessions(<Harness locked={false} sections={written} record={null} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Check note & source' }));
    expect(await screen.findByText('No diagnosis')).toBeInTheDocument();
    const marks = screen.getAllByLabelText(/^(fail|warn|pass)$/).map((badge) => badge.textContent);
    expect(marks).toEqual(['✕', '!', '✓']);
    const sent = service.calls.find((call) => call.path === '/ai/note-check')!.body as Record<string, unknown>;
    expect(sent).toMatchObject({
      noteText: 'Panic twice on the train.\n\nExposure.\n\nDenies SI.\n\nPractice daily.',
      noteFormat: 'SOAP',
      cpt: '90834',
      diagnoses: 'F41.1',
      sourceText: '',
    });
  });

  it('converts into the chosen format, and says why when the service refuses', async () => {
    installFakeService({
      ...sessionScript('licensed'),
      'POST /ai/convert-note': [
        json({ converted: { subjective: 'Data.', assessment: 'A.', plan: 'P.' } }),
        json({ error: 'The AI service cannot be reached right now.' }, 503),
      ],
    });
    renderInSessions(<Harness locked={false} sections={written} record={null} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Convert' }));
    fireEvent.click(await screen.findByTestId('convert-DAP-concise'));
    await waitFor(() => expect(screen.getByTestId('converted')).toHaveTextContent('DAP:Data.'));
    fireEvent.click(screen.getByRole('button', { name: 'Convert' }));
    fireEvent.click(await screen.findByTestId('convert-GIRP-detailed'));
    expect(await screen.findByTestId('editor-error')).toHaveTextContent('Conversion failed: The AI service cannot be reached right now.');
  });
});
