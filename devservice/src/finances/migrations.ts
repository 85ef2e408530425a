import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 495,
    name: 'finances: expenses and the goal and tax set-aside',
    up: `
    CREATE TABLE finance_expenses (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
      category TEXT NOT NULL,
      description TEXT NOT NULL,
      expense_date TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX finance_expenses_therapist ON finance_expenses (therapist_id, expense_date);
    CREATE TABLE finance_settings (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      monthly_goal_cents INTEGER NOT NULL DEFAULT 0,
      setaside_pct INTEGER NOT NULL DEFAULT 30
    ) STRICT;
    `,
  },
];
