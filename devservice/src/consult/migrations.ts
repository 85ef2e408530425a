import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 545,
    name: 'consult conversations and their messages',
    up: `
    -- A consult kept on the service. "legacy" ones came from the earlier single history: they can
    -- be read but not archived or deleted one by one.
    CREATE TABLE consult_conversations (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      title TEXT NOT NULL DEFAULT '',
      context_type TEXT NOT NULL DEFAULT 'general' CHECK (context_type IN ('general', 'patient')),
      context_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      legacy INTEGER NOT NULL DEFAULT 0,
      archived_at TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX consult_conversations_by_therapist ON consult_conversations (therapist_id, archived_at, updated_at);
    CREATE TABLE consult_messages (
      id INTEGER PRIMARY KEY,
      conversation_id INTEGER NOT NULL REFERENCES consult_conversations (id) ON DELETE CASCADE,
      role TEXT NOT NULL CHECK (role IN ('user', 'assistant')),
      content TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX consult_messages_by_conversation ON consult_messages (conversation_id, id);
    `,
  },
];
