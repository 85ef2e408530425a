import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform, type RecordedCall } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { SupervisionNotes } from './SupervisionNotes';
import type { SupervisionNote } from './types';

withCleanPlatform();

/** A service that keeps the notes it is given, so the list shows what a reload would. */
function keepingService(notes: SupervisionNote[]) {
  return installFakeService({
    'GET /assessments/supervision/7': () => json(notes),
    'POST /assessments/supervision': (call: RecordedCall) => {
      const body = call.body as { note_type: SupervisionNote['note_type']; note_text: string };
      const note = { id: notes.length + 100, ...body, author_name: 'Lena Ortiz', created_at: '2026-12-13T10:00:00.000Z' };
      notes.unshift(note);
      return json(note);
    },
    'DELETE /assessments/supervision/100': () => {
      notes.splice(
        notes.findIndex((n) => n.id === 100),
        1,
      );
      return json({ deleted: true });
    },
  });
}

const box = () => screen.getByRole('textbox', { name: 'Supervision note' });

describe('supervision notes on client progress', () => {
  it('adds a typed note as a concern, lists it, and deletes it only once confirmed', async () => {
    const service = keepingService([]);
    renderInSessions(<SupervisionNotes patientId={7} />);
    expect(await screen.findByText('No supervision notes yet.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Add Note' })).toBeDisabled();

    fireEvent.click(screen.getByRole('radio', { name: 'Concern' }));
    fireEvent.change(box(), { target: { value: '  Sleep worse since the move.  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add Note' }));
    const note = await screen.findByTestId('supervision-note');
    expect(service.callsTo('POST', '/assessments/supervision')[0]?.body).toEqual({
      patient_id: 7,
      note_type: 'concern',
      note_text: 'Sleep worse since the move.',
    });
    expect(note).toHaveTextContent('Concern');
    expect(note).toHaveTextContent('by Lena Ortiz');
    expect(note).toHaveTextContent('Sleep worse since the move.');
    expect(box()).toHaveValue('');

    fireEvent.click(within(note).getByRole('button', { name: 'Delete note' }));
    expect(await screen.findByText('Delete this supervision note?')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(service.callsTo('DELETE', '/assessments/supervision/100')).toHaveLength(0);

    fireEvent.click(within(note).getByRole('button', { name: 'Delete note' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('No supervision notes yet.')).toBeInTheDocument();
    expect(service.callsTo('DELETE', '/assessments/supervision/100')).toHaveLength(1);
  });

  it("keeps the typed note when the service refuses it, and shows the service's sentence", async () => {
    installFakeService({
      'GET /assessments/supervision/7': json([]),
      'POST /assessments/supervision': json({ error: 'Client not found.' }, 404),
    });
    renderInSessions(<SupervisionNotes patientId={7} />);
    await screen.findByText('No supervision notes yet.');
    fireEvent.change(box(), { target: { value: 'Bring to case conference.' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add Note' }));
    expect(await screen.findByText('Client not found.')).toBeInTheDocument();
    expect(box()).toHaveValue('Bring to case conference.');
  });

  it('says so when the notes cannot load, and loads again on Retry', async () => {
    const service = installFakeService({
      // The first load is tried twice before it gives up.
      'GET /assessments/supervision/7': [
        new Error('offline'),
        new Error('offline'),
        json([
          {
            id: 1,
            note_type: 'recommendation',
            note_text: 'Space sessions out.',
            author_name: 'Lena Ortiz',
            created_at: '2026-12-01T10:00:00.000Z',
          },
        ]),
      ],
    });
    renderInSessions(<SupervisionNotes patientId={7} />);
    expect(await screen.findByText('Supervision notes could not load.', undefined, { timeout: 4000 })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('Space sessions out.')).toBeInTheDocument();
    await waitFor(() => expect(service.callsTo('GET', '/assessments/supervision/7')).toHaveLength(3));
  });
});
