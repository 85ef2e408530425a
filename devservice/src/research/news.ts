import { parseFeed } from '@rowanmanning/feed-parser';
import type { Db } from '../db.js';
import { ApiError, type Fields } from '../http.js';

export const NO_FEED = 'No news feed is configured for this service.';
export const FEED_FAILED = 'The news feed could not be read right now. Try again later.';
/** A feed is a few hundred kilobytes; anything far larger is not one. */
export const MAX_FEED_BYTES = 2 * 1024 * 1024;
const FETCH_TIMEOUT_MS = 10_000;
const MAX_ITEMS = 30;

const plain = (html: string | null | undefined, max: number) =>
  (html ?? '')
    .replace(/<[^>]*>/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, max);

const webAddress = (value: string | null) => {
  try {
    const url = new URL(value ?? '');
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : null;
  } catch {
    return null;
  }
};

/** Reads the body up to the cap, so a runaway answer is refused before it is held whole. */
async function boundedText(response: Response): Promise<string> {
  const reader = response.body?.getReader();
  if (!reader) return '';
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > MAX_FEED_BYTES) {
      await reader.cancel();
      throw new ApiError(502, FEED_FAILED);
    }
    chunks.push(value);
  }
  return Buffer.concat(chunks).toString('utf8');
}

export interface FeedItem {
  url: string;
  title: string;
  source: string;
  summary: string;
  published_at: string | null;
}

/** The items of an RSS or Atom document, with web addresses only. */
export function feedItems(xml: string): FeedItem[] {
  const feed = parseFeed(xml);
  const source = plain(feed.title, 120) || 'News';
  return feed.items
    .flatMap((item) => {
      const url = webAddress(item.url);
      const title = plain(item.title, 300);
      if (!url || !title) return [];
      return [
        {
          url,
          title,
          source,
          summary: plain(item.description ?? item.content, 600),
          published_at: item.published?.toISOString() ?? null,
        },
      ];
    })
    .slice(0, MAX_ITEMS);
}

/** Fetches the configured feed and keeps its new items; answers how many were new. */
export async function refreshNews(db: Db, feedUrl: string | null | undefined): Promise<number> {
  if (!feedUrl) throw new ApiError(503, NO_FEED);
  let xml: string;
  try {
    const response = await fetch(feedUrl, { signal: AbortSignal.timeout(FETCH_TIMEOUT_MS), redirect: 'follow' });
    if (!response.ok) throw new ApiError(502, FEED_FAILED);
    xml = await boundedText(response);
  } catch (error) {
    if (error instanceof ApiError) throw error;
    throw new ApiError(502, FEED_FAILED);
  }
  let items: FeedItem[];
  try {
    items = feedItems(xml);
  } catch {
    throw new ApiError(502, FEED_FAILED);
  }
  const at = new Date().toISOString();
  const insert = db.prepare(
    'INSERT INTO news_articles (url, title, source, summary, published_at, fetched_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (url) DO NOTHING',
  );
  return db.transaction(() =>
    items.reduce(
      (n, item) => n + insert.run(item.url, item.title, item.source, item.summary, item.published_at, at).changes,
      0,
    ),
  )();
}

export function latestNews(db: Db, limit: number): Fields[] {
  return db
    .prepare(
      'SELECT id, url, title, source, summary, fetched_at FROM news_articles ORDER BY COALESCE(published_at, fetched_at) DESC, id DESC LIMIT ?',
    )
    .all(limit) as Fields[];
}
