import { sha256 } from '../auth/passwords.js';
import type { Db, Migration } from '../db.js';

/** Administrations, links sent to clients, mood check-ins and the measurement alerts. */
export const migrations: readonly Migration[] = [
  {
    version: 50,
    name: 'assessments, links, check-ins and measurement alerts',
    up: `
    CREATE TABLE assessments (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      template_type TEXT NOT NULL,
      responses TEXT NOT NULL DEFAULT '[]',
      -- A number for summed instruments, a word for rule-scored screens.
      total_score ANY,
      severity_level TEXT,
      severity_color TEXT,
      risk_flags TEXT NOT NULL DEFAULT '[]',
      clusters TEXT,
      member_label TEXT,
      notes TEXT,
      session_id INTEGER,
      source TEXT NOT NULL DEFAULT 'clinician',
      administered_at TEXT NOT NULL,
      completed_at TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX assessments_patient ON assessments (patient_id, template_type, administered_at);
    CREATE TABLE assessment_links (
      id INTEGER PRIMARY KEY,
      token TEXT NOT NULL UNIQUE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      template_type TEXT NOT NULL,
      member_label TEXT,
      expires_at TEXT NOT NULL,
      completed_at TEXT,
      revoked_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX assessment_links_patient ON assessment_links (patient_id);
    CREATE TABLE assessment_checkins (
      id INTEGER PRIMARY KEY,
      token TEXT NOT NULL UNIQUE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      message TEXT NOT NULL,
      expires_at TEXT NOT NULL,
      completed_at TEXT,
      mood_score INTEGER,
      mood_notes TEXT,
      dismissed_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX assessment_checkins_patient ON assessment_checkins (patient_id);
    CREATE TABLE assessment_alerts (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients (id) ON DELETE CASCADE,
      severity TEXT NOT NULL,
      alert_type TEXT NOT NULL,
      title TEXT NOT NULL,
      description TEXT NOT NULL,
      is_read INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX assessment_alerts_therapist ON assessment_alerts (therapist_id, is_read);
    `,
  },
  {
    version: 140,
    name: 'links and check-ins keep only a digest of their token',
    up: digestLinkTokens,
  },
  {
    version: 290,
    name: 'what the overdue sweep did for each client and period',
    // A period is known by the administration it follows: a new answer starts the next one.
    up: `CREATE TABLE overdue_sweep (
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      last_administered_at TEXT NOT NULL,
      outcome TEXT NOT NULL,
      updated_at TEXT NOT NULL,
      PRIMARY KEY (patient_id, last_administered_at)
    ) STRICT`,
  },
  {
    version: 321,
    name: 'a completed link knows the administration it became',
    up: 'ALTER TABLE assessment_links ADD COLUMN assessment_id INTEGER REFERENCES assessments (id) ON DELETE SET NULL',
  },
];

/**
 * A stored token would let anyone who reads the database answer as the client. Each row keeps the
 * SHA-256 of its token instead, so a link already sent still opens, and nothing readable is left
 * in the freed pages either.
 */
function digestLinkTokens(db: Db): void {
  const secureDelete = db.pragma('secure_delete', { simple: true }) as number;
  db.pragma('secure_delete = ON');
  for (const table of ['assessment_links', 'assessment_checkins']) {
    db.exec(`ALTER TABLE ${table} RENAME COLUMN token TO token_digest`);
    const rows = db.prepare(`SELECT id, token_digest AS token FROM ${table}`).all() as { id: number; token: string }[];
    const update = db.prepare(`UPDATE ${table} SET token_digest = ? WHERE id = ?`);
    for (const row of rows) update.run(sha256(row.token), row.id);
  }
  db.pragma(`secure_delete = ${secureDelete ? 'ON' : 'OFF'}`);
}
