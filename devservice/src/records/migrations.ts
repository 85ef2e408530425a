import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 420,
    name: 'chart flags, episodes, contacts, linked charts and checklists',
    up: `CREATE TABLE chart_flags (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      flag_type TEXT NOT NULL,
      label TEXT NOT NULL,
      note TEXT NOT NULL DEFAULT '',
      tone TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'active',
      created_at TEXT NOT NULL,
      resolved_at TEXT
    ) STRICT;
    CREATE INDEX chart_flags_patient ON chart_flags (patient_id);
    CREATE TABLE chart_episodes (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      title TEXT NOT NULL,
      start_date TEXT,
      end_date TEXT,
      primary_diagnosis TEXT NOT NULL DEFAULT '',
      presenting_summary TEXT NOT NULL DEFAULT '',
      status TEXT NOT NULL,
      discharge_reason TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX chart_episodes_patient ON chart_episodes (patient_id);
    -- roi_status is what the clinician set; an active release past roi_expires_on reads as expired.
    CREATE TABLE chart_contacts (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      contact_type TEXT NOT NULL,
      name TEXT NOT NULL,
      relationship TEXT NOT NULL DEFAULT '',
      phone TEXT NOT NULL DEFAULT '',
      email TEXT NOT NULL DEFAULT '',
      roi_status TEXT NOT NULL DEFAULT 'none',
      roi_granted_on TEXT,
      roi_expires_on TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX chart_contacts_patient ON chart_contacts (patient_id);
    -- One row per link, seen from both charts; roles are written from patient_id's side.
    CREATE TABLE chart_links (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      other_patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      relationship_type TEXT NOT NULL,
      note TEXT NOT NULL DEFAULT '',
      roles_json TEXT NOT NULL DEFAULT '{}',
      created_at TEXT NOT NULL,
      UNIQUE (patient_id, other_patient_id)
    ) STRICT;
    CREATE INDEX chart_links_other ON chart_links (other_patient_id);
    CREATE TABLE chart_checklists (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      title TEXT NOT NULL,
      items_json TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX chart_checklists_patient ON chart_checklists (patient_id);
    CREATE TABLE checklist_templates (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      items_json TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT`,
  },
];
