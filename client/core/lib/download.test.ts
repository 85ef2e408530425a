import { describe, expect, it } from 'vitest';
import { serviceDownloadPath } from './download';

describe('serviceDownloadPath', () => {
  const desktop = 'http://127.0.0.1:8787/api';
  it.each([
    ['a service path', '/agent/artifacts/4', desktop, '/agent/artifacts/4'],
    ['a path under /api', '/api/agent/artifacts/4?format=pdf', desktop, '/agent/artifacts/4?format=pdf'],
    ["the service's own origin", 'http://127.0.0.1:8787/api/agent/artifacts/4', desktop, '/agent/artifacts/4'],
    ['another origin', 'https://evil.example/api/agent/artifacts/4', desktop, null],
    ['another port of the same host', 'http://127.0.0.1:9999/api/agent/artifacts/4', desktop, null],
    ['protocol-relative', '//evil.example/api/agent/artifacts/4', desktop, null],
    ['a backslash path', '/\\evil.example/x', desktop, null],
    ['javascript:', 'javascript:alert(1)', desktop, null],
    ['data:', 'data:text/html,<b>x</b>', desktop, null],
    ['credentials in the address', 'http://user:pw@127.0.0.1:8787/api/x', desktop, null],
    ['the origin but outside the API', 'http://127.0.0.1:8787/elsewhere', desktop, null],
    ['empty', '', desktop, null],
    ['not text', 42, desktop, null],
    ["a tab's own origin", `${location.origin}/api/agent/artifacts/9`, '/api', '/agent/artifacts/9'],
    ['another origin from a tab', 'https://evil.example/api/agent/artifacts/9', '/api', null],
  ])('%s', (_name, link, api, expected) => {
    expect(serviceDownloadPath(link, api)).toBe(expected);
  });
});
