import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import MobileAssistant from './MobileAssistant';

withCleanPlatform();

// Only what recording on a phone touches: one microphone track and a recorder that yields speech.
class FakeRecorder {
  static isTypeSupported = (type: string) => type === 'audio/webm';
  state: 'inactive' | 'recording' = 'inactive';
  mimeType = 'audio/webm';
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  start() {
    this.state = 'recording';
  }
  stop() {
    this.state = 'inactive';
    this.ondataavailable?.({ data: new Blob(['x'.repeat(4096)]) });
    setTimeout(() => this.onstop?.(), 0);
  }
}
const track = { stop: () => undefined, addEventListener: () => undefined };
const mic = { getAudioTracks: () => [track], getVideoTracks: () => [], getTracks: () => [track] };
class FakeContext {
  createMediaStreamDestination = () => ({ stream: {} });
  createAnalyser = () => ({ fftSize: 0, getByteTimeDomainData: () => undefined });
  createMediaStreamSource = () => ({ connect: () => undefined });
  close = () => Promise.resolve();
}

describe('the phone assistant', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('records what is said, sends the transcript as the message, and keeps what was typed', async () => {
    vi.stubGlobal('MediaRecorder', FakeRecorder);
    vi.stubGlobal('AudioContext', FakeContext);
    vi.stubGlobal('requestAnimationFrame', () => 1);
    vi.stubGlobal('cancelAnimationFrame', () => undefined);
    Object.defineProperty(navigator, 'mediaDevices', {
      configurable: true,
      value: { getUserMedia: () => Promise.resolve(mic) },
    });
    const service = signedInAs('licensed', {
      'GET /assistant/state': json({ account: { onboarding: { completed: true } } }),
      'POST /agent/transcribe': json({ transcript: 'Who is my next client?' }),
      'POST /agent/chat': new Response('data: {"text":"Maya at ten."}\n\ndata: {"done":true}\n\n', {
        headers: { 'Content-Type': 'text/event-stream' },
      }),
    });
    renderInSessions(<MobileAssistant />, '/m/nuvo');
    const composer = await screen.findByRole('textbox', { name: 'Message Nuvo' });
    fireEvent.change(composer, { target: { value: 'half-typed thought' } });
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'Tap to dictate' })));
    await act(async () => fireEvent.click(await screen.findByRole('button', { name: 'Tap to stop' })));

    expect(await screen.findByText('Maya at ten.')).toBeInTheDocument();
    const [chat] = service.callsTo('POST', '/agent/chat');
    expect((chat?.body as { message: string }).message).toBe('Who is my next client?');
    await waitFor(() => expect(screen.getByRole('textbox', { name: 'Message Nuvo' })).toHaveValue('half-typed thought'));
  });
});
