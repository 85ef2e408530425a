import type { Migration } from '../db.js';

/** The header bell's alerts. */
export const migrations: readonly Migration[] = [
  {
    version: 4,
    name: 'patient alerts',
    // patient_id has no foreign key: alerts may name a chart of another area, and a chart that
    // is gone leaves its alerts pointing at the caseload.
    up: `CREATE TABLE patient_alerts (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER,
      client_name TEXT,
      alert_type TEXT NOT NULL,
      severity TEXT NOT NULL DEFAULT 'INFO',
      title TEXT NOT NULL,
      description TEXT,
      metric_value TEXT,
      booking_request_id TEXT,
      action_path TEXT,
      mobile_action_path TEXT,
      read_at TEXT,
      dismissed_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX patient_alerts_open ON patient_alerts (therapist_id, dismissed_at, created_at)`,
  },
];
