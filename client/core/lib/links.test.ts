import { afterEach, describe, expect, it, vi } from 'vitest';
import { enterDesktopHost, resetPlatform } from '../testing/fakeService';
import { followableAddress, openExternal, phoneHref, type PhoneAction } from './links';

afterEach(() => {
  vi.restoreAllMocks();
  resetPlatform();
});

function watchAnchors() {
  const clicked: { href: string; target: string; rel: string; attached: boolean }[] = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ href: this.href, target: this.target, rel: this.rel, attached: this.isConnected });
  });
  return clicked;
}

describe('openExternal', () => {
  it('uses the host command inside the desktop, and no anchor', async () => {
    enterDesktopHost();
    const clicked = watchAnchors();
    expect(await openExternal('https://example.org/a?b=1')).toBe(true);
    expect(window.__NUVO__?.invoke).toHaveBeenCalledWith('open_external_url', { url: 'https://example.org/a?b=1' });
    expect(clicked).toEqual([]);
  });

  it('falls back to a temporary new-tab anchor when the command is refused, or outside the host', async () => {
    enterDesktopHost();
    vi.mocked(window.__NUVO__!.invoke).mockRejectedValue('Only http and https URLs can be opened.');
    const clicked = watchAnchors();
    await openExternal('http://example.org/');
    resetPlatform();
    await openExternal('https://example.org/b');
    expect(clicked).toEqual([
      { href: 'http://example.org/', target: '_blank', rel: 'noopener noreferrer', attached: true },
      { href: 'https://example.org/b', target: '_blank', rel: 'noopener noreferrer', attached: true },
    ]);
    expect(document.querySelectorAll('a[target="_blank"]')).toHaveLength(0);
  });

  it.each(['javascript:alert(1)', 'file:///etc/passwd', 'mailto:a@b.c', '/relative', ''])('opens nothing for %j', async (address) => {
    enterDesktopHost();
    const clicked = watchAnchors();
    expect(await openExternal(address)).toBe(false);
    expect(window.__NUVO__?.invoke).not.toHaveBeenCalled();
    expect(clicked).toEqual([]);
  });
});

describe('phone links', () => {
  it.each<[PhoneAction, string, string | undefined, boolean, string | null]>([
    ['call', '988', undefined, false, 'tel:988'],
    ['call', '1-800-799-7233', undefined, true, 'tel:18007997233'],
    ['call', '+1 (503) 555-0100', undefined, false, 'tel:+15035550100'],
    ['text', '741741', 'HOME', false, 'sms:741741?&body=HOME'],
    ['text', '741741', 'HOME', true, null],
    ['call', 'javascript:alert(1)', undefined, false, 'tel:1'],
    ['call', 'ask at the front desk', undefined, false, null],
  ])('%s %s (desktop %s)', (action, number, body, desktop, href) => {
    expect(phoneHref(action, number, body, desktop)).toBe(href);
  });
});

describe('followableAddress', () => {
  it.each([
    ['https://checkout.example.com/pay/1', 'https://checkout.example.com/pay/1'],
    ['http://127.0.0.1:8787/api/pay/1', 'http://127.0.0.1:8787/api/pay/1'],
    ['http://checkout.example.com/pay/1', null],
    ['http://127.0.0.1:9999/checkout', null],
    ['/relative', null],
    ['javascript:alert(1)', null],
    [' JavaScript:alert(1)', null],
    ['data:text/html,<script>1</script>', null],
    ['//evil.example.com/x', null],
    ['https://user:pw@example.com/', null],
    ['', null],
    [42, null],
  ])('%j → %j', (value, expected) => {
    expect(followableAddress(value, 'http://127.0.0.1:8787/api')).toBe(expected);
  });
});
