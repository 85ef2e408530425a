import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import { DesktopNote } from './DesktopNote';
import { PhoneNote } from './PhoneNote';

withCleanPlatform();

// Both editors run on the one editor hook: what the clinician typed and dictated is what a save sends.
const editorService = () =>
  installFakeService({
    ...sessionScript('licensed'),
    'GET /patients/4': json({ id: 4, client_id: 'C-4', display_name: 'Robin Okoye', client_type: 'individual' }),
    'GET /patients/4/relationships': json({ relationships: [] }),
    'GET /smart-phrases': json([]),
    'POST /ai/risk-scan': json({ risks: [] }),
    'POST /patients/4/sessions': json({ id: 91, session_date: '2026-03-02', note_format: 'SOAP' }),
  });

describe.each([
  ['desktop', DesktopNote],
  ['phone', PhoneNote],
])('the %s note editor', (_surface, Editor) => {
  it('saves a new note with the typed section, its codes and its word count shown', async () => {
    const service = editorService();
    renderInSessions(<Editor patientId={4} sessionId={null} />);
    const subjective = (await screen.findByTestId('section-SOAP-subjective')) as HTMLTextAreaElement;
    fireEvent.change(subjective, { target: { value: 'Client reports calmer mornings' } });
    fireEvent.change(screen.getByLabelText('ICD-10 codes'), { target: { value: 'F41.1' } });
    expect(await screen.findByText(/4 words/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Save Draft' }));
    await waitFor(() => expect(service.calls.some((call) => call.path === '/patients/4/sessions')).toBe(true));
    const body = service.calls.find((call) => call.path === '/patients/4/sessions')?.body as Record<string, unknown>;
    expect(body).toMatchObject({ subjective: 'Client reports calmer mornings', icd10_codes: 'F41.1', note_format: 'SOAP' });
  });

  it('carries the typed note into another format instead of leaving it behind', async () => {
    const service = editorService();
    renderInSessions(<Editor patientId={4} sessionId={null} />);
    fireEvent.change(await screen.findByTestId('section-SOAP-subjective'), { target: { value: 'Slept five hours' } });
    fireEvent.change(screen.getByTestId('section-SOAP-objective'), { target: { value: 'Tearful, PHQ-9 14' } });
    fireEvent.click(screen.getByRole('radio', { name: 'DAP' }));
    await waitFor(() => expect(screen.getByTestId('section-DAP-subjective')).toHaveValue('Slept five hours\n\nTearful, PHQ-9 14'));
    fireEvent.click(screen.getByRole('button', { name: 'Save Draft' }));
    await waitFor(() => expect(service.calls.some((call) => call.path === '/patients/4/sessions')).toBe(true));
    const body = service.calls.find((call) => call.path === '/patients/4/sessions')?.body as Record<string, unknown>;
    expect(body).toMatchObject({ note_format: 'DAP', subjective: 'Slept five hours\n\nTearful, PHQ-9 14' });
  });

  it('asks before switching onto a format that already holds other text, and stays when told no', async () => {
    editorService();
    renderInSessions(<Editor patientId={4} sessionId={null} />);
    fireEvent.change(await screen.findByTestId('section-SOAP-subjective'), { target: { value: 'First words' } });
    fireEvent.click(screen.getByRole('radio', { name: 'DAP' }));
    fireEvent.change(await screen.findByTestId('section-DAP-subjective'), { target: { value: 'Rewritten as data' } });
    fireEvent.click(screen.getByRole('radio', { name: 'SOAP' }));
    const dialog = await screen.findByRole('dialog', { name: 'Switch to SOAP?' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByTestId('section-DAP-subjective')).toHaveValue('Rewritten as data');
  });

  it('offers the unsaved words back after the editor closes without saving, and restores them', async () => {
    editorService();
    const first = renderInSessions(<Editor patientId={4} sessionId={null} />);
    const typed = (await screen.findByTestId('section-SOAP-subjective')) as HTMLTextAreaElement;
    fireEvent.change(typed, { target: { value: 'Slept badly after the move' } });
    first.unmount();
    renderInSessions(<Editor patientId={4} sessionId={null} />);
    const offer = await screen.findByTestId('stash-offer');
    expect(offer).toHaveTextContent('Unsaved note recovered');
    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    await waitFor(() => expect(screen.getByTestId('section-SOAP-subjective')).toHaveValue('Slept badly after the move'));
    expect(screen.queryByTestId('stash-offer')).toBeNull();
  });
});
