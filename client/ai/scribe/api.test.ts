import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { holdRecording, transcribeHeld } from './api';

withCleanPlatform();

const SPEECH_FAILED = 'The speech service could not transcribe this recording. Try again.';

describe('transcribing a held recording', () => {
  // The phone's recorder may hand over MP4 or Ogg; naming every one ".webm" misled the service.
  it.each([
    ['audio/webm;codecs=opus', 'debrief.webm'],
    ['audio/mp4', 'debrief.mp4'],
    ['audio/ogg;codecs=opus', 'debrief.ogg'],
  ])('sends a %s recording as %s, with the caller’s fields, after the whole upload', async (type, fileName) => {
    const service = installFakeService({
      'POST /ai/audio-uploads': json({ id: 'u1', received: 0 }),
      'PUT /ai/audio-uploads/u1': json({ received: 3 }),
      'POST /ai/audio-uploads/u1/import': json({ transcript: 'We talked.' }),
    });
    const progress: number[] = [];
    const held = holdRecording({ blob: new Blob(['abc'], { type }), seconds: 42, type }, 'debrief');
    const answer = await transcribeHeld(held, { mode: 'ongoing', patientId: 7 }, (p) => progress.push(p.sent));
    expect(answer.transcript).toBe('We talked.');
    expect(service.callsTo('POST', '/ai/audio-uploads')[0]!.body).toMatchObject({ size: 3, duration_seconds: 42 });
    expect(service.callsTo('POST', '/ai/audio-uploads/u1/import')[0]!.body).toEqual({ mode: 'ongoing', patientId: 7, fileName });
    expect(progress.at(-1)).toBe(3);
  });

  it.each<[string, Response, number, number]>([
    // What each retry sends: [new uploads started, pieces sent] after the first try.
    ['the service still holds the whole upload', json({ id: 'u1', received: 6 }), 0, 0],
    ['the service holds part of it', json({ id: 'u1', received: 3 }), 0, 1],
    ['the service’s copy has expired', json({ error: 'This upload has expired. Start the upload again.' }, 404), 1, 2],
  ])('tries again after a speech failure when %s, sending only what it lacks', async (_, state, started, pieces) => {
    const service = installFakeService({
      'POST /ai/audio-uploads': json({ id: 'u1', received: 0, chunk_bytes: 3 }),
      'PUT /ai/audio-uploads/u1': (call) => json({ received: Number(new URL(call.url, 'http://x').searchParams.get('offset')) + 3 }),
      'GET /ai/audio-uploads/u1': state,
      'POST /ai/audio-uploads/u1/import': [json({ error: SPEECH_FAILED }, 502), json({ transcript: 'We talked.' })],
    });
    const held = holdRecording({ blob: new Blob(['abcdef'], { type: 'audio/webm' }), seconds: 9, type: 'audio/webm' }, 'scribe-session');
    await expect(transcribeHeld(held, { mode: 'ongoing' }, () => undefined)).rejects.toThrow(SPEECH_FAILED);
    expect(held.uploadId).toBe('u1');
    const before = [service.callsTo('POST', '/ai/audio-uploads').length, service.callsTo('PUT', '/ai/audio-uploads/u1').length];

    const answer = await transcribeHeld(held, { mode: 'ongoing' }, () => undefined);
    expect(answer.transcript).toBe('We talked.');
    expect([
      service.callsTo('POST', '/ai/audio-uploads').length - before[0]!,
      service.callsTo('PUT', '/ai/audio-uploads/u1').length - before[1]!,
    ]).toEqual([started, pieces]);
    expect(service.callsTo('POST', '/ai/audio-uploads/u1/import').at(-1)!.body).toEqual({
      mode: 'ongoing',
      fileName: 'scribe-session.webm',
    });
  });
});
