import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, call, makeClinician, testConfig } from '../testing.js';
import { NO_SEARCH, NO_SOURCES } from './briefs.js';
import { FEED_FAILED, MAX_FEED_BYTES, NO_FEED } from './news.js';

const RSS = `<?xml version="1.0"?><rss version="2.0"><channel><title>Clinical Wire</title>
<item><title>Sleep and mood in adolescents</title><link>https://news.example.org/sleep</link><description>&lt;p&gt;A &lt;b&gt;cohort&lt;/b&gt; study.&lt;/p&gt;</description></item>
<item><title>Not a web link</title><link>javascript:alert(1)</link></item>
<item><title>Safety planning after discharge</title><link>https://news.example.org/safety</link><description>Follow-up calls.</description></item>
</channel></rss>`;
const ATOM = `<?xml version="1.0"?><feed xmlns="http://www.w3.org/2005/Atom"><title>Atom Health</title>
<entry><title>Group therapy access</title><link href="https://atom.example.org/group"/><summary>Waitlists shrink.</summary></entry></feed>`;

const closers: (() => Promise<void>)[] = [];
afterEach(async () => {
  while (closers.length) await closers.pop()!();
});

/** A feed served on this machine, as a configured address would be. */
async function feedAt(body: string): Promise<string> {
  const server: Server = createServer((_request, response) => {
    response.setHeader('content-type', 'application/rss+xml');
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  closers.push(() => new Promise((resolve) => server.close(() => resolve())));
  return `http://127.0.0.1:${(server.address() as AddressInfo).port}/feed.xml`;
}

function service(newsFeedUrl: string | null) {
  const app = buildServer(testConfig({ newsFeedUrl }));
  closers.push(() => app.close());
  const me = makeClinician(app.db);
  return {
    app,
    me,
    as: (method: 'GET' | 'POST' | 'DELETE', url: string, body?: object) =>
      call(app, bearerOf(app, me), method, url, body),
  };
}

describe('the news feed', () => {
  it.each([
    ['RSS', RSS, ['Sleep and mood in adolescents', 'Safety planning after discharge'], 'Clinical Wire'],
    ['Atom', ATOM, ['Group therapy access'], 'Atom Health'],
  ])('reads %s from the configured address, web links only, as plain text', async (_kind, body, titles, source) => {
    const { as } = service(await feedAt(body));
    expect((await as('POST', '/research/news/refresh')).json()).toEqual({ added: titles.length });
    expect((await as('POST', '/research/news/refresh')).json()).toEqual({ added: 0 });
    const news = (await as('GET', '/research/news?limit=5')).json() as {
      title: string;
      source: string;
      summary: string;
      url: string;
    }[];
    expect(news.map((n) => n.title).sort()).toEqual([...titles].sort());
    expect(news.every((n) => n.source === source && n.url.startsWith('https://'))).toBe(true);
    expect(JSON.stringify(news)).not.toMatch(/<|javascript/);
  });

  it.each([
    ['no feed configured', null, 503, NO_FEED],
    ['a feed far too large', 'big', 502, FEED_FAILED],
    ['something that is not a feed', 'not xml at all', 502, FEED_FAILED],
  ])('%s says so', async (_name, feed, status, error) => {
    const url = feed === null ? null : await feedAt(feed === 'big' ? 'x'.repeat(MAX_FEED_BYTES + 10) : feed);
    const { as } = service(url);
    const answer = await as('POST', '/research/news/refresh');
    expect([answer.statusCode, answer.json().error]).toEqual([status, error]);
  });
});

describe('research syntheses', () => {
  it('cite only the items the feed returned, say no literature search is connected, and are kept, saved or deleted', async () => {
    const { app, as } = service(await feedAt(RSS));
    const bare = (await as('POST', '/research/generate', { type: 'crisis' })).json().brief;
    expect(bare.articles).toEqual([]);
    expect(bare.content).toContain(NO_SOURCES);

    await as('POST', '/research/news/refresh');
    const brief = (await as('POST', '/research/generate', { type: 'daily' })).json().brief;
    expect(brief.articles.map((a: { url: string }) => a.url).sort()).toEqual([
      'https://news.example.org/safety',
      'https://news.example.org/sleep',
    ]);
    expect(brief.content).toContain(NO_SEARCH);
    expect(brief.content).toContain('stand-in writer');

    expect((await as('GET', '/research/briefs')).json().map((b: { id: number }) => b.id)).toEqual([brief.id, bare.id]);
    await as('POST', `/research/briefs/${brief.id}/open`);
    expect((await as('POST', `/research/briefs/${brief.id}/save`)).json()).toEqual({ saved: true });
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call(app, other, 'DELETE', `/research/briefs/${brief.id}`)).statusCode).toBe(404);
    expect((await as('DELETE', `/research/briefs/${bare.id}`)).statusCode).toBe(200);
    expect((await as('GET', '/research/briefs')).json()).toEqual([
      expect.objectContaining({ id: brief.id, saved: true, opened_at: expect.any(String) }),
    ]);
    expect((await as('POST', '/research/generate', { type: 'weekly' })).statusCode).toBe(400);
  });
});
