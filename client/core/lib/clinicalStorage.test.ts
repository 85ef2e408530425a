import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { newFakeKeyring, type FakeKeyring } from '../testing/fakeKeyring';
import { enterDesktopHost, resetPlatform } from '../testing/fakeService';
import {
  clinicalTextReady,
  entriesSetAside,
  readClinicalText,
  removeClinicalText,
  removeClinicalTextWithPrefix,
  resetClinicalTextForTests,
  UNREADABLE_PREFIX,
  writeClinicalText,
} from './clinicalStorage';
import { openOutbox } from './outbox';

const KEY = 'nuvo_stash:7:session-note-desktop:12:new';
const NOTE = JSON.stringify({ ts: 1, data: { notes: { SOAP: { subjective: 'Reports passive SI, no plan.' } } } });

beforeEach(resetPlatform);
afterEach(resetPlatform);

/** The window closes and opens again: memory is gone, the disk and the keyring stay. */
async function restart(keyring: FakeKeyring): Promise<void> {
  resetClinicalTextForTests();
  enterDesktopHost(keyring);
  await clinicalTextReady();
}

/** Lets the sealing round trips that writes start settle. */
const settle = () => vi.waitFor(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe('in the desktop window', () => {
  it('keeps the text sealed on disk and opens it again after a restart', async () => {
    const keyring = enterDesktopHost();
    await clinicalTextReady();
    writeClinicalText(KEY, NOTE);
    expect(readClinicalText(KEY)).toBe(NOTE);
    await settle();
    const onDisk = localStorage.getItem(KEY) ?? '';
    expect(onDisk.startsWith('nuvo-sealed:1:')).toBe(true);
    expect(onDisk).not.toContain('passive');

    await restart(keyring);
    expect(readClinicalText(KEY)).toBe(NOTE);
    removeClinicalText(KEY);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("seals a portal client's unsent message and removes every one of them on sign-out", async () => {
    enterDesktopHost();
    localStorage.setItem('nuvo_client_message_draft_3', 'Written by an older version: I feel unsafe at home.');
    await clinicalTextReady();
    writeClinicalText('nuvo_client_message_draft_4', 'See you Tuesday, the panic is back.');
    await settle();
    for (const key of ['nuvo_client_message_draft_3', 'nuvo_client_message_draft_4'])
      expect(localStorage.getItem(key)?.startsWith('nuvo-sealed:1:')).toBe(true);
    removeClinicalTextWithPrefix('nuvo_client_message_draft');
    expect([readClinicalText('nuvo_client_message_draft_3'), readClinicalText('nuvo_client_message_draft_4')]).toEqual([null, null]);
    expect(Object.keys(localStorage).filter((key) => key.startsWith('nuvo_client_message_draft'))).toEqual([]);
  });

  it.each<[string, (keyring: FakeKeyring) => void, { read: string | null; disk: 'sealed' | 'clear' | 'none'; aside: boolean }]>([
    ['sealed under another key: set aside, not dropped', (k) => (k.keyId = 2), { read: null, disk: 'none', aside: true }],
    [
      'altered on disk: set aside, not dropped',
      () => localStorage.setItem(KEY, 'nuvo-sealed:1:not-what-was-sealed'),
      { read: null, disk: 'none', aside: true },
    ],
    ['no keyring this run: kept sealed for a run that has one', (k) => (k.available = false), { read: null, disk: 'sealed', aside: false }],
    [
      'written in the clear by an older version: sealed in place',
      () => localStorage.setItem(KEY, NOTE),
      { read: NOTE, disk: 'sealed', aside: false },
    ],
    [
      'in the clear from an older version, no keyring: left as it was rather than lost',
      (k) => {
        localStorage.setItem(KEY, NOTE);
        k.available = false;
      },
      { read: NOTE, disk: 'clear', aside: false },
    ],
  ])('an entry %s', async (_name, before, expected) => {
    const keyring = enterDesktopHost();
    await clinicalTextReady();
    writeClinicalText(KEY, NOTE);
    await settle();
    before(keyring);
    const onDiskBefore = localStorage.getItem(KEY);

    await restart(keyring);
    expect(readClinicalText(KEY)).toBe(expected.read);
    const disk = localStorage.getItem(KEY);
    expect(disk === null ? 'none' : disk.startsWith('nuvo-sealed:') ? 'sealed' : 'clear').toBe(expected.disk);
    expect(entriesSetAside().includes(KEY)).toBe(expected.aside);
    // What could not be opened is kept, byte for byte, under the set-aside key.
    expect(localStorage.getItem(UNREADABLE_PREFIX + KEY)).toBe(expected.aside ? onDiskBefore : null);
  });

  it('without a keyring new text stays in memory and never reaches the disk', async () => {
    enterDesktopHost({ ...newFakeKeyring(), available: false });
    await clinicalTextReady();
    writeClinicalText(KEY, NOTE);
    await settle();
    expect(readClinicalText(KEY)).toBe(NOTE);
    expect(localStorage.length).toBe(0);
  });

  it('a later write wins over an earlier one still being sealed', async () => {
    const keyring = enterDesktopHost();
    await clinicalTextReady();
    writeClinicalText(KEY, 'first');
    writeClinicalText(KEY, 'second');
    removeClinicalText('nuvo_stash:other');
    await settle();
    await restart(keyring);
    expect(readClinicalText(KEY)).toBe('second');
  });

  it('the offline outbox is sealed too and its items come back after a restart', async () => {
    const keyring = enterDesktopHost();
    await clinicalTextReady();
    openOutbox(7).enqueue({ kind: 'session_note', url: '/patients/12/sessions', body: { subjective: 'Reports passive SI, no plan.' } });
    await settle();
    expect(localStorage.getItem('nuvo_offline_queue:7')).not.toContain('passive');
    await restart(keyring);
    expect(
      openOutbox(7)
        .pending()
        .map((item) => item.body),
    ).toEqual([{ subjective: 'Reports passive SI, no plan.' }]);
  });
});

describe('in a browser', () => {
  it('keeps the text in web storage as it is, and a refused write throws for the outbox to report', async () => {
    await clinicalTextReady();
    writeClinicalText(KEY, NOTE);
    expect(localStorage.getItem(KEY)).toBe(NOTE);
    expect(readClinicalText(KEY)).toBe(NOTE);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => openOutbox(7).enqueue({ kind: 'hours', url: '/hours/entries' })).toThrow('Could not save offline. Try again.');
  });
});
