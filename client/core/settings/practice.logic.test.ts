import { describe, expect, it } from 'vitest';
import { checkTelehealthUrl, suggestedPracticeName } from './practice.logic';

describe('video link check', () => {
  it.each([
    ['  https://meet.example.org/room-4 ', { ok: true, url: 'https://meet.example.org/room-4' }],
    ['http://video.clinic.test/a', { ok: true, url: 'http://video.clinic.test/a' }],
    ['   ', { ok: true, url: null }],
    ['javascript:alert(1)', { ok: false }],
    ['ftp://files.example.org', { ok: false }],
    ['meet.example.org/room', { ok: false }],
  ])('%j', (input, expected) => {
    expect(checkTelehealthUrl(input)).toMatchObject(expected);
  });
});

describe('suggested practice name', () => {
  it.each([
    ['Harbor Counseling', { last_name: 'Ortiz' }, 'Harbor Counseling'],
    [null, { first_name: 'Lena', last_name: 'Ortiz' }, 'Ortiz Practice'],
    ['  ', { first_name: 'Lena', last_name: ' ' }, 'Lena Practice'],
    [undefined, null, 'My Practice'],
  ])('%j for %j', (billing, therapist, expected) => {
    expect(suggestedPracticeName(billing, therapist)).toBe(expected);
  });
});
