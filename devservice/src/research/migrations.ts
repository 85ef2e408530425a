import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 550,
    name: 'research syntheses and the news feed',
    up: `
    CREATE TABLE research_briefs (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      brief_type TEXT NOT NULL CHECK (brief_type IN ('daily', 'weekly', 'crisis')),
      title TEXT NOT NULL,
      topics TEXT NOT NULL DEFAULT '[]',
      content TEXT NOT NULL,
      -- Only sources something actually returned: the news items the synthesis was given.
      articles TEXT NOT NULL DEFAULT '[]',
      saved INTEGER NOT NULL DEFAULT 0,
      opened_at TEXT,
      local_date TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX research_briefs_by_therapist ON research_briefs (therapist_id, created_at);
    -- The feed is the service's, shared by every clinician, as a newspaper is.
    CREATE TABLE news_articles (
      id INTEGER PRIMARY KEY,
      url TEXT NOT NULL UNIQUE,
      title TEXT NOT NULL,
      source TEXT NOT NULL,
      summary TEXT NOT NULL DEFAULT '',
      published_at TEXT,
      fetched_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX news_articles_by_time ON news_articles (fetched_at);
    `,
  },
];
