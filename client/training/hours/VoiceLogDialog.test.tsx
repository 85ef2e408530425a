import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { VoiceLogDialog } from './VoiceLogDialog';

withCleanPlatform();

// Just enough of the browser's media pieces for one short recording.
class FakeRecorder {
  static supported = ['audio/webm;codecs=opus', 'audio/mp4'];
  static isTypeSupported = (type: string) => FakeRecorder.supported.includes(type);
  state: 'inactive' | 'recording' = 'inactive';
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  constructor(
    _stream: unknown,
    readonly options: { mimeType?: string } = {},
  ) {}
  get mimeType() {
    return this.options.mimeType ?? '';
  }
  start() {
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    this.ondataavailable?.({ data: new Blob(['spoken sentence']) });
    setTimeout(() => this.onstop?.(), 0);
  }
}
class FakeContext {
  createMediaStreamDestination = () => ({ stream: {} });
  createAnalyser = () => ({ fftSize: 0, getByteTimeDomainData: () => undefined });
  createMediaStreamSource = () => ({ connect: () => undefined });
  close = () => Promise.resolve();
}
const micStream = { getAudioTracks: () => [{ stop() {} }], getTracks: () => [{ stop() {} }] };
let getUserMedia: () => Promise<unknown>;

beforeEach(() => {
  FakeRecorder.supported = ['audio/webm;codecs=opus', 'audio/mp4'];
  getUserMedia = () => Promise.resolve(micStream);
  vi.stubGlobal('MediaRecorder', FakeRecorder);
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('requestAnimationFrame', () => 1);
  vi.stubGlobal('cancelAnimationFrame', () => undefined);
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: { getUserMedia: () => getUserMedia() } });
});
afterEach(() => vi.unstubAllGlobals());

const PROPOSAL = {
  entry_date: '2030-05-05',
  hours: 2,
  suggested_category_id: 2,
  suggested_site_id: 4,
  title: 'Two hours of couples therapy yesterday at Riverside Clinic',
};

function open() {
  const onProposed = vi.fn();
  const onUseForm = vi.fn();
  renderInSessions(<VoiceLogDialog opened today="2030-05-06" onClose={vi.fn()} onProposed={onProposed} onUseForm={onUseForm} />);
  return { onProposed, onUseForm };
}

async function speakOneSentence() {
  fireEvent.click(await screen.findByRole('button', { name: 'Start recording' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Stop and review' }));
}

describe('voice log', () => {
  it('drops what the service heard once the dialog was cancelled while it listened', async () => {
    let answer: (response: Response) => void = () => undefined;
    installFakeService({ 'POST /hours/voice-log': () => new Promise<Response>((resolve) => (answer = resolve)) });
    const onProposed = vi.fn();
    const onClose = vi.fn();
    renderInSessions(<VoiceLogDialog opened today="2030-05-06" onClose={onClose} onProposed={onProposed} onUseForm={vi.fn()} />);
    await speakOneSentence();
    await screen.findByText('Listening to your recording…');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalled();
    answer(json({ entry: PROPOSAL }));
    await vi.waitFor(() => expect(screen.queryByText('Listening to your recording…')).toBeNull());
    expect(onProposed).not.toHaveBeenCalled();
  });

  it.each([
    ['the preferred type', ['audio/webm;codecs=opus', 'audio/mp4'], 'voice-log.webm', 'audio/webm'],
    ['mp4 where webm is not recorded', ['audio/mp4'], 'voice-log.mp4', 'audio/mp4'],
  ])('uploads the recording in %s and hands on the proposed entry', async (_, supported, name, type) => {
    FakeRecorder.supported = supported;
    const service = installFakeService({ 'POST /hours/voice-log': json({ entry: PROPOSAL }) });
    const { onProposed } = open();
    await speakOneSentence();
    await vi.waitFor(() => expect(onProposed).toHaveBeenCalledWith(PROPOSAL));
    const [upload] = service.callsTo('POST', '/hours/voice-log');
    expect(upload?.path).toBe('/hours/voice-log?today=2030-05-06');
    const audio = (upload?.body as FormData).get('audio') as File;
    expect([audio.name, audio.type]).toEqual([name, type]);
  });

  it.each<[string, () => void, string]>([
    [
      'the microphone is refused',
      () => (getUserMedia = () => Promise.reject(new DOMException('denied', 'NotAllowedError'))),
      'Microphone access denied. Allow the mic for this site and try again.',
    ],
    [
      'voice is off on the service, in its words',
      () => installFakeService({ 'POST /hours/voice-log': json({ message: 'Voice logging is paused for maintenance.' }, 503) }),
      'Voice logging is paused for maintenance.',
    ],
    [
      'voice is off on the service, without a sentence',
      () => installFakeService({ 'POST /hours/voice-log': json({}, 503) }),
      "Voice isn't available right now.",
    ],
    [
      'the service cannot hear the recording',
      () => installFakeService({ 'POST /hours/voice-log': json({ error: 'No speech was recognised in this recording.' }, 422) }),
      'Could not process that recording.',
    ],
    [
      'the service cannot be reached',
      () => installFakeService({ 'POST /hours/voice-log': new TypeError('Failed to fetch') }),
      'Could not process that recording.',
    ],
  ])('says so when %s, and offers to record again', async (_, arrange, sentence) => {
    installFakeService({});
    arrange();
    const { onProposed } = open();
    fireEvent.click(await screen.findByRole('button', { name: 'Start recording' }));
    const stop = await screen.findByRole('button', { name: /Stop and review|Record again/ });
    if (stop.textContent === 'Stop and review') fireEvent.click(stop);
    expect(await screen.findByRole('alert')).toHaveTextContent(sentence);
    expect(screen.getByRole('button', { name: 'Record again' })).toBeEnabled();
    expect(onProposed).not.toHaveBeenCalled();
  });

  it('offers the log form where the browser cannot record', async () => {
    // Neither a recorder nor an audio graph to take the samples from.
    vi.stubGlobal('MediaRecorder', undefined);
    vi.stubGlobal('AudioContext', undefined);
    installFakeService({});
    const { onUseForm } = open();
    expect(await screen.findByText('This browser cannot record audio. Log the hours with the form instead.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Start recording' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open the log form' }));
    expect(onUseForm).toHaveBeenCalledOnce();
  });
});
