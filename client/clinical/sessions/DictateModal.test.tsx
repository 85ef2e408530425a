import { fireEvent, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeService, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import { DictateModal } from './DictateModal';

withCleanPlatform();
afterEach(() => vi.unstubAllGlobals());

describe('dictation', () => {
  it('says the microphone was refused in the editor’s words, and Try again returns to the start', async () => {
    installFakeService({ ...sessionScript('licensed') });
    vi.stubGlobal(
      'MediaRecorder',
      class {
        static isTypeSupported = () => true;
      },
    );
    Object.defineProperty(navigator, 'mediaDevices', {
      configurable: true,
      value: { getUserMedia: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) },
    });
    renderInSessions(
      <DictateModal
        opened
        onClose={() => undefined}
        patientContext={() => ''}
        caseType="individual"
        members={[]}
        onApply={() => undefined}
      />,
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Start recording' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Microphone access denied. Please allow microphone permission and try again.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: 'Start recording' })).toBeInTheDocument();
  });
});
