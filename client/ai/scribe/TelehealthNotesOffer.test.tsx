import { afterEach, expect, test, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { empty, installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { TelehealthNotesOffer } from './TelehealthNotesOffer';

withCleanPlatform();
afterEach(() => localStorage.clear());

const ROOM_DRAFT = {
  draft: { telehealthNotes: 'Client joined from her car.\nAgreed to try the sleep log again.', updatedAt: '2026-12-13T15:10:00Z' },
  saved_at: '2026-12-13T15:10:01Z',
};

function offer(script: Parameters<typeof installFakeService>[0]) {
  const service = installFakeService(script);
  const onAdd = vi.fn();
  const onCopyLeft = vi.fn();
  renderInSessions(<TelehealthNotesOffer patientId={7} onAdd={onAdd} onCopyLeft={onCopyLeft} />);
  return { service, onAdd, onCopyLeft };
}

test('offers the newer room notes, hands them over, then lets both copies go', async () => {
  localStorage.setItem(
    'nuvo_telehealth_notes:7',
    JSON.stringify({ telehealthNotes: 'An older draft.', updatedAt: '2026-12-13T15:00:00Z' }),
  );
  const { service, onAdd, onCopyLeft } = offer({
    'GET /session-note-drafts/telehealth-7': json(ROOM_DRAFT),
    'DELETE /session-note-drafts/telehealth-7': empty(204),
  });
  fireEvent.click(await screen.findByRole('button', { name: 'Add to session notes' }));
  await waitFor(() => expect(screen.queryByTestId('telehealth-notes')).toBeNull());
  expect(onAdd).toHaveBeenCalledWith('Client joined from her car.\nAgreed to try the sleep log again.');
  expect(service.callsTo('DELETE', '/session-note-drafts/telehealth-7')).toHaveLength(1);
  expect(localStorage.getItem('nuvo_telehealth_notes:7')).toBeNull();
  expect(onCopyLeft).not.toHaveBeenCalled();
});

test('says so when the cloud copy stays behind, and still adds the notes', async () => {
  const { onAdd, onCopyLeft } = offer({
    'GET /session-note-drafts/telehealth-7': json(ROOM_DRAFT),
    'DELETE /session-note-drafts/telehealth-7': json({ error: 'Service unavailable.' }, 503),
  });
  fireEvent.click(await screen.findByRole('button', { name: 'Add to session notes' }));
  await waitFor(() => expect(onCopyLeft).toHaveBeenCalled());
  expect(onAdd).toHaveBeenCalledTimes(1);
});

test('offers the local copy when the service cannot be reached', async () => {
  localStorage.setItem('nuvo_telehealth_notes:7', 'Typed while offline.');
  offer({ 'GET /session-note-drafts/telehealth-7': new TypeError('Failed to fetch') });
  expect(await screen.findByTestId('telehealth-notes')).toHaveTextContent('Typed while offline.');
});

test('shows nothing when the room left no notes', async () => {
  const { service } = offer({ 'GET /session-note-drafts/telehealth-7': json({ error: 'No draft saved.' }, 404) });
  await waitFor(() => expect(service.callsTo('GET', '/session-note-drafts/telehealth-7')).toHaveLength(1));
  expect(screen.queryByTestId('telehealth-notes')).toBeNull();
});
