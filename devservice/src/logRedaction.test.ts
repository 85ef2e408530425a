import { describe, expect, it } from 'vitest';
import { redactUrl } from './logRedaction.js';

describe('redactUrl', () => {
  it.each([
    ['/verify-email?token=abc.def', '/verify-email?token=[redacted]'],
    ['/m/reset-password?source=native-app&token=abc#x', '/m/reset-password?source=native-app&token=[redacted]#x'],
    ['/login?desktop_login_code=XYZ&provider=google', '/login?desktop_login_code=[redacted]&provider=google'],
    ['/api/auth/desktop-login/status?code=123', '/api/auth/desktop-login/status?code=[redacted]'],
    ['/api/google/callback?state=S1&code=C1', '/api/google/callback?state=[redacted]&code=[redacted]'],
    ['/assess/s3cret?lang=es', '/assess/[redacted]?lang=es'],
    ['/m/practice/join/s3cret', '/m/practice/join/[redacted]'],
    ['/api/public/s3cret/form', '/api/public/[redacted]/form'],
    ['/patients/42?tab=notes', '/patients/42?tab=notes'],
    ['/api/auth/me', '/api/auth/me'],
    ['/x?Token=A&tokens=keep', '/x?Token=[redacted]&tokens=keep'],
    // Names and path segments are compared as the router and query parser decode them.
    ['/api/auth/desktop-login/status?co%64e=123', '/api/auth/desktop-login/status?co%64e=[redacted]'],
    ['/x?%74oken=A&p%61ssword=B&other=C', '/x?%74oken=[redacted]&p%61ssword=[redacted]&other=C'],
    ['/%61ssess/s3cret', '/%61ssess/[redacted]'],
    ['/api/%70ublic/s3cret/form', '/api/%70ublic/[redacted]/form'],
    ['/assess', '/assess'],
  ])('%s', (url, expected) => {
    expect(redactUrl(url)).toBe(expected);
  });
});
