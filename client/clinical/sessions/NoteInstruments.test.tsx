import { screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import { NoteInstruments } from './NoteInstruments';

withCleanPlatform();

describe('the note’s assessment history', () => {
  it.each([
    ['an empty history says so', json([]), 'No assessments yet.', 'Unable to load assessments.'],
    [
      'a history that did not load says that, not that there is none',
      json({ error: 'Unable to load assessments.' }, 500),
      'Unable to load assessments.',
      'No assessments yet.',
    ],
  ])('%s', async (_label, answer, shown, notShown) => {
    installFakeService({ ...sessionScript({ id: 1, email: 'lena@example.org', credential_type: 'licensed' }), 'GET /assessments': answer });
    renderInSessions(<NoteInstruments patientId={1} sessionId={null} />);
    expect(await screen.findByText(shown, {}, { timeout: 4000 })).toBeInTheDocument();
    expect(screen.queryByText(notShown)).toBeNull();
  });
});
