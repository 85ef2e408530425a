import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 351,
    name: 'front desk: booking requests and inquiries',
    up: `
    CREATE TABLE front_desk_inquiries (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      contact TEXT NOT NULL DEFAULT '',
      message TEXT NOT NULL DEFAULT '',
      source TEXT NOT NULL DEFAULT 'booking_page',
      status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'contacted', 'scheduled', 'closed')),
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX front_desk_inquiries_owner ON front_desk_inquiries (therapist_id, status, created_at);
    `,
  },
];
