import type { Migration } from './db.js';

/**
 * The schema, in order. Append new migrations at the end with the next version number;
 * never edit or renumber one that has shipped, since developers' databases already hold it.
 */
export const migrations: readonly Migration[] = [
  {
    version: 1,
    name: 'meta',
    up: `CREATE TABLE meta (
      key TEXT PRIMARY KEY,
      value TEXT NOT NULL
    ) STRICT`,
  },
];
