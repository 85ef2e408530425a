import { afterEach, describe, expect, it, vi } from 'vitest';
import { CONSOLE_MODE_EVENT, readConsoleMode, storeConsoleMode } from './consoleMode';

afterEach(() => localStorage.clear());

describe('stored console mode', () => {
  it('is per clinician, "clinician" by default', () => {
    localStorage.setItem('nuvo.practiceAdminMode.4', 'admin');
    expect(readConsoleMode(4)).toBe('admin');
    expect(readConsoleMode(5)).toBe('clinician');
    localStorage.setItem('nuvo.practiceAdminMode.5', 'something else');
    expect(readConsoleMode(5)).toBe('clinician');
  });

  it('copies an "admin" of the old shared key once, and never over a choice already made', () => {
    localStorage.setItem('nuvo.practiceAdminMode', 'admin');
    expect(readConsoleMode(4)).toBe('admin');
    expect(localStorage.getItem('nuvo.practiceAdminMode.4')).toBe('admin');
    localStorage.setItem('nuvo.practiceAdminMode.5', 'clinician');
    expect(readConsoleMode(5)).toBe('clinician');
    // Without an id the shared key is the clinician's own.
    expect(readConsoleMode(null)).toBe('admin');
  });

  it('storing tells every view through the window event', () => {
    const heard = vi.fn();
    window.addEventListener(CONSOLE_MODE_EVENT, heard);
    storeConsoleMode(4, 'admin');
    window.removeEventListener(CONSOLE_MODE_EVENT, heard);
    expect(localStorage.getItem('nuvo.practiceAdminMode.4')).toBe('admin');
    expect((heard.mock.calls[0]?.[0] as CustomEvent).detail).toEqual({ mode: 'admin' });
  });

  it('a store that throws reads as "clinician"', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readConsoleMode(4)).toBe('clinician');
    vi.restoreAllMocks();
  });
});
