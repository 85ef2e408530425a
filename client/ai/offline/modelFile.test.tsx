import { MantineProvider } from '@mantine/core';
import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { enterDesktopHost, installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import OfflineSetupPanel from './OfflineSetupPanel';
import { looksLikeGguf } from './modelFile';

withCleanPlatform();

const header = (magic: string, version: number): Uint8Array<ArrayBuffer> => {
  const bytes = new Uint8Array(16);
  bytes.set([...magic].map((c) => c.charCodeAt(0)));
  new DataView(bytes.buffer).setUint32(4, version, true);
  return bytes;
};

describe('a GGUF header', () => {
  it.each<[string, Uint8Array, boolean]>([
    ['version 3', header('GGUF', 3), true],
    ['version 1', header('GGUF', 1), true],
    ['a version from the future', header('GGUF', 9), false],
    ['a zip archive', header('PK\x03\x04', 3), false],
    ['fewer than eight bytes', header('GGUF', 3).subarray(0, 6), false],
  ])('%s: %s', (_label, bytes, ok) => expect(looksLikeGguf(bytes)).toBe(ok));
});

/** A stand-in for the browser's upload request: reports progress, then the server's answer. */
class FakeUpload {
  static sent: { url: string; body: unknown }[] = [];
  static answer: { status: number; body: unknown } = { status: 200, body: {} };
  upload: { onprogress?: (event: { lengthComputable: boolean; loaded: number; total: number }) => void } = {};
  status = 0;
  responseText = '';
  onload?: () => void;
  onerror?: () => void;
  onabort?: () => void;
  private url = '';
  open(_method: string, url: string) {
    this.url = url;
  }
  setRequestHeader() {}
  send(body: unknown) {
    FakeUpload.sent.push({ url: this.url, body });
    setTimeout(() => {
      this.upload.onprogress?.({ lengthComputable: true, loaded: 5, total: 10 });
      setTimeout(() => {
        this.status = FakeUpload.answer.status;
        this.responseText = JSON.stringify(FakeUpload.answer.body);
        this.onload?.();
      }, 20);
    }, 0);
  }
}

const EMPTY = {
  ready: false,
  requires_selection: true,
  reason: 'needs_selection',
  downloading: false,
  progress: 0,
  selected_model: '',
  models: [],
};

describe('a model file from this computer', () => {
  beforeEach(() => {
    enterDesktopHost();
    FakeUpload.sent = [];
    vi.stubGlobal('XMLHttpRequest', FakeUpload);
  });
  afterEach(() => vi.unstubAllGlobals());

  const pick = async (bytes: Uint8Array<ArrayBuffer>, name: string) => {
    await screen.findByText('Use a model file on this computer');
    const input = document.querySelector<HTMLInputElement>('input[type=file]');
    fireEvent.change(input as HTMLInputElement, { target: { files: [new File([bytes], name)] } });
  };

  it('is sent to the local server, which then loads it', async () => {
    installFakeService({ 'GET /nuvo/status': json(EMPTY) });
    const loading = {
      ...EMPTY,
      requires_selection: false,
      reason: 'loading',
      progress: 0.2,
      selected_model: 'file-ab12',
      models: [{ key: 'file-ab12', name: 'My model' }],
    };
    FakeUpload.answer = { status: 200, body: loading };
    render(
      <MantineProvider>
        <OfflineSetupPanel />
      </MantineProvider>,
    );
    await pick(header('GGUF', 3), 'My model.gguf');
    expect(await screen.findByText('Copying and checking the model file · 50%')).toBeInTheDocument();
    expect(await screen.findByText('Loading offline AI · 20%')).toBeInTheDocument();
    expect(FakeUpload.sent.map((s) => s.url)).toEqual(['http://127.0.0.1:8765/nuvo/models/import?name=My%20model.gguf']);
  });

  it.each<[string, Uint8Array<ArrayBuffer>, { status: number; body: unknown }, string, number]>([
    [
      'a file that is not a model is refused before any copy',
      header('PK\x03\x04', 3),
      { status: 200, body: {} },
      'This file is not a GGUF model.',
      0,
    ],
    [
      'the server says why it refused',
      header('GGUF', 3),
      { status: 507, body: { detail: 'There is not enough free disk space for this model file.' } },
      'There is not enough free disk space for this model file.',
      1,
    ],
    [
      'a refusal without a reason',
      header('GGUF', 3),
      { status: 500, body: 'oops' },
      'The model file could not be brought in. Please try again.',
      1,
    ],
  ])('%s', async (_label, bytes, answer, sentence, sends) => {
    installFakeService({ 'GET /nuvo/status': json(EMPTY) });
    FakeUpload.answer = answer;
    render(
      <MantineProvider>
        <OfflineSetupPanel />
      </MantineProvider>,
    );
    await pick(bytes, 'x.gguf');
    expect(await screen.findByRole('alert')).toHaveTextContent(sentence);
    expect(FakeUpload.sent).toHaveLength(sends);
  });
});
