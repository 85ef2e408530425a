import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import { SourceTranscripts } from './SourceTranscripts';
import { TraineeChecklist } from './TraineeChecklist';
import { readChecklist } from './trainee.logic';

withCleanPlatform();
const me = sessionScript({ id: 1, email: 'sam@example.org', credential_type: 'trainee' });

describe('save for supervision', () => {
  it.each([
    ['ticks supervisor review once the item is stored', json({ id: 5 }, 201), 'Added to your supervision list.', true],
    ['says why when it is refused and ticks nothing', json({ error: 'Supervision is paused.' }, 503), 'Supervision is paused.', false],
    ['falls back to its own sentence', json({}, 500), 'Could not add this to supervision', false],
  ])('%s', async (_, answer, shown, ticked) => {
    const service = installFakeService({ ...me, 'POST /agent/trainee/supervision-items': answer });
    const onTick = vi.fn();
    renderInSessions(
      <TraineeChecklist
        checklist={readChecklist(null)}
        reflection=""
        ehrName="agency EHR"
        locked={false}
        onTick={onTick}
        onReflection={() => {}}
        item={() => ({
          title: 'Discuss note for J',
          details: 'd',
          patient_id: 1,
          session_id: 2,
          source: 'session_note',
          priority: 'normal',
        })}
      />,
    );
    expect(screen.getByLabelText('Copied to agency EHR')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Save for supervision' }));
    expect(await screen.findByText(shown, {}, { timeout: 4000 })).toBeInTheDocument();
    expect(onTick.mock.calls).toEqual(ticked ? [['needs_supervision', true]] : []);
    expect(service.calls.some((c) => c.path.startsWith('/agent/trainee/supervision-items'))).toBe(true);
  });
});

describe('source transcripts', () => {
  const rows = [
    {
      id: 7,
      session_id: 2,
      source: 'live',
      retention_mode: 'retained',
      retention_reason: 'Court-ordered record',
      body: 'Partner A: we argued.',
      deleted_at: null,
    },
    { id: 8, session_id: 2, source: 'dictate', retention_mode: 'until_signed', body: 'Dictated summary.', deleted_at: null },
    { id: 9, session_id: 3, source: 'upload', retention_mode: 'retained', body: 'Another session.', deleted_at: null },
  ];

  it('shows this session’s transcripts; a signed note has already dropped the one kept until signing', async () => {
    installFakeService({ ...me, 'GET /patients/1/sessions/transcripts': json({ transcripts: rows }) });
    renderInSessions(<SourceTranscripts patientId={1} sessionId={2} signedAt="2026-12-13T12:00:00.000Z" />);
    expect(await screen.findByText('Partner A: we argued.', {}, { timeout: 4000 })).toBeInTheDocument();
    expect(screen.getByText('Court-ordered record')).toBeInTheDocument();
    expect(screen.queryByText('Dictated summary.')).toBeNull();
    expect(screen.queryByText('Another session.')).toBeNull();
    expect(screen.getAllByTestId('transcript-row')).toHaveLength(2);
  });

  it('keeps a transcript on screen when its deletion is refused', async () => {
    installFakeService({
      ...me,
      'GET /patients/1/sessions/transcripts': json({ transcripts: rows.slice(0, 1) }),
      'DELETE /patients/1/sessions/transcripts/7': json({}, 500),
    });
    renderInSessions(<SourceTranscripts patientId={1} sessionId={2} signedAt={null} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }, { timeout: 4000 }));
    const dialog = await screen.findByRole('dialog', {}, { timeout: 4000 });
    expect(dialog).toHaveTextContent('Delete this source transcript? The clinical note stays unchanged.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('Could not delete transcript', {}, { timeout: 4000 })).toBeInTheDocument();
    expect(screen.getByText('Partner A: we argued.')).toBeInTheDocument();
  });
});
