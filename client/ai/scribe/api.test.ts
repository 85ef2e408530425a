import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { transcribeRecording } from './api';

withCleanPlatform();

describe('transcribeRecording', () => {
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
    const answer = await transcribeRecording(
      { blob: new Blob(['abc'], { type }), seconds: 42, type },
      'debrief',
      { mode: 'ongoing', patientId: 7 },
      (p) => progress.push(p.sent),
    );
    expect(answer.transcript).toBe('We talked.');
    expect(service.callsTo('POST', '/ai/audio-uploads')[0]!.body).toMatchObject({ size: 3, duration_seconds: 42 });
    expect(service.callsTo('POST', '/ai/audio-uploads/u1/import')[0]!.body).toEqual({ mode: 'ongoing', patientId: 7, fileName });
    expect(progress.at(-1)).toBe(3);
  });
});
