import type { Migration } from './db.js';

/** The signed-in workspace around every page: legal acceptances and the header's alerts. */
export const workspaceMigrations: readonly Migration[] = [
  {
    version: 3,
    name: 'legal acceptances',
    up: `CREATE TABLE legal_acceptances (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      doc_kind TEXT NOT NULL,
      doc_version TEXT NOT NULL,
      accepted_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, doc_kind, doc_version)
    ) STRICT`,
  },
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
