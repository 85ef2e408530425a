import { describe, expect, it } from 'vitest';
import { RequestError } from '../../core/api';
import { empty, installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { fetchPublicShare } from './api';

withCleanPlatform();

describe('the public hours summary', () => {
  it('is read without credentials', async () => {
    const { calls } = installFakeService({ 'GET /hours-share/a%2Fb': json({ trainee_name: 'Sam Lee' }) });
    expect(await fetchPublicShare('a/b')).toEqual({ trainee_name: 'Sam Lee' });
    expect(calls[0]?.credentials).toBe('omit');
  });

  it.each([
    ['an expired link without a sentence', empty(410), 410, 'This share link has expired.'],
    ['a revoked link without a sentence', empty(404), 404, 'This share link is no longer available.'],
    ['the service sentence', json({ error: 'This link was revoked by the trainee.' }, 404), 404, 'This link was revoked by the trainee.'],
    ['an unreachable service', new TypeError('fetch failed'), 0, 'Could not reach the server. Try again in a moment.'],
  ])('refuses with %s', async (_case, answer, status, sentence) => {
    installFakeService({ 'GET /hours-share/t': answer });
    const error = await fetchPublicShare('t').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RequestError);
    expect(error).toMatchObject({ message: sentence, status });
  });
});
