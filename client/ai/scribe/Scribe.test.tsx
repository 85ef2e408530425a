import { afterEach, describe, expect, test, vi } from 'vitest';
import { fireEvent, screen } from '@testing-library/react';
import { installFakeService, json } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import type { AudioImport } from './api';
import Scribe from './Scribe';

vi.setConfig({ testTimeout: 20_000 });

// The recording itself is the recorder's own test; here stopping hands over a finished one.
vi.mock('../../core/lib/audio/recorder', async (actual) => ({
  ...(await actual<typeof import('../../core/lib/audio/recorder')>()),
  useRecording: ({ onRecording }: { onRecording: (recording: unknown) => void }) => ({
    start: async () => true,
    stop: async () => onRecording({ blob: new Blob(['opus']), type: 'audio/webm', seconds: 4 }),
    seconds: 0,
    level: 0,
    callAudio: 'none',
  }),
}));

// A scripted answer stands in for the service's; without one the page talks to the fake service.
const answer = vi.hoisted(() => ({ current: null as AudioImport | null }));
vi.mock('./api', async (actual) => {
  const api = await actual<typeof import('./api')>();
  return {
    ...api,
    transcribeHeld: async (...args: Parameters<typeof api.transcribeHeld>) => answer.current ?? api.transcribeHeld(...args),
  };
});

afterEach(() => {
  vi.unstubAllGlobals();
  answer.current = null;
});

const SEPARATED = 'Speakers were separated — confirm the labels in Workspace.';

test.each<[string, AudioImport['diarization'], boolean, string]>([
  [
    'separated voices',
    {
      enabled: true,
      fallback: false,
      segments: [
        { speaker: 'Speaker 1', text: 'We argued twice.' },
        { speaker: 'Speaker 2', text: 'I felt unheard.' },
      ],
      speakerLabels: ['Speaker 1', 'Speaker 2'],
    },
    true,
    'Speaker 1: We argued twice.\nSpeaker 2: I felt unheard.',
  ],
  [
    'a fallback to the plain transcript',
    { enabled: false, fallback: true, segments: [], speakerLabels: [] },
    false,
    'We argued twice. I felt unheard.',
  ],
  ['separation claimed without any turns', { enabled: true, fallback: false, segments: [] }, false, 'We argued twice. I felt unheard.'],
])('the review after %s', async (_, diarization, separated, transcript) => {
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => Response.json({ error: 'Not signed in' }, { status: 401 })),
  );
  answer.current = { transcript: 'We argued twice. I felt unheard.', workspaceFields: {}, diarization };
  renderInSessions(<Scribe />);
  fireEvent.click(await screen.findByLabelText('I confirm this client consented to having this session recorded for documentation.'));
  fireEvent.click(screen.getByRole('button', { name: 'Start scribing' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Stop & draft note' }));
  const drafted = await screen.findByText(/Session drafted — review and sign in Session Workspace\./);
  expect(drafted.textContent?.includes(SEPARATED)).toBe(separated);
  expect(screen.getByLabelText('Transcript')).toHaveValue(transcript);
});

describe('a transcription that fails', () => {
  const SPEECH_FAILED = 'The speech service could not transcribe this recording. Try again.';

  async function recordAndFail() {
    const service = installFakeService({
      'POST /ai/audio-uploads': json({ id: 'u1', received: 0 }),
      'PUT /ai/audio-uploads/u1': json({ received: 4 }),
      'GET /ai/audio-uploads/u1': json({ id: 'u1', received: 4, size: 4 }),
      'POST /ai/audio-uploads/u1/import': [
        json({ error: SPEECH_FAILED }, 502),
        json({ transcript: 'We argued twice.', workspaceFields: {} }),
      ],
      'DELETE /ai/audio-uploads/u1': new Response(null, { status: 204 }),
    });
    renderInSessions(<Scribe />);
    fireEvent.click(await screen.findByLabelText('I confirm this client consented to having this session recorded for documentation.'));
    fireEvent.click(screen.getByRole('button', { name: 'Start scribing' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Stop & draft note' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(SPEECH_FAILED);
    expect(screen.getByTestId('kept-recording')).toHaveTextContent('Your recording is kept on this page.');
    return service;
  }

  test('keeps the recording, and one click drafts it from the copy the service still holds', async () => {
    const service = await recordAndFail();
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await screen.findByText(/Session drafted — review and sign in Session Workspace\./);
    expect(screen.getByLabelText('Transcript')).toHaveValue('We argued twice.');
    // Nothing was recorded or uploaded again: the same upload was transcribed on the second try.
    expect(service.callsTo('POST', '/ai/audio-uploads')).toHaveLength(1);
    expect(service.callsTo('PUT', '/ai/audio-uploads/u1')).toHaveLength(1);
    expect(service.callsTo('POST', '/ai/audio-uploads/u1/import')).toHaveLength(2);
  });

  test('lets the recording go, on the service too, only when the clinician discards it', async () => {
    const service = await recordAndFail();
    fireEvent.click(screen.getByRole('button', { name: 'Discard recording' }));
    expect(screen.queryByTestId('kept-recording')).toBeNull();
    expect(service.callsTo('DELETE', '/ai/audio-uploads/u1')).toHaveLength(1);
  });
});
