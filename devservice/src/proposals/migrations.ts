import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 270,
    name: 'assistant proposals and their timeline; no-show drafts become proposals',
    up: `
    -- Prepared work waiting for the clinician's decision. A reiterated proposal is kept as
    -- "superseded" and points at its replacement, so the decision trail survives.
    CREATE TABLE assistant_proposals (
      id TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      kind TEXT NOT NULL,
      title TEXT NOT NULL,
      summary_md TEXT NOT NULL DEFAULT '',
      recommendation TEXT NOT NULL DEFAULT '',
      proposed_actions TEXT NOT NULL DEFAULT '[]',
      payload TEXT NOT NULL DEFAULT '{}',
      subject_key TEXT,
      status TEXT NOT NULL DEFAULT 'proposed'
        CHECK (status IN ('proposed', 'accepted', 'executing', 'done', 'failed', 'declined', 'superseded')),
      result_md TEXT,
      error TEXT,
      supersedes TEXT REFERENCES assistant_proposals (id) ON DELETE SET NULL,
      superseded_by TEXT REFERENCES assistant_proposals (id) ON DELETE SET NULL,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX assistant_proposals_by_therapist ON assistant_proposals (therapist_id, status, created_at);
    CREATE INDEX assistant_proposals_by_subject ON assistant_proposals (therapist_id, kind, subject_key);
    CREATE TABLE assistant_proposal_events (
      id INTEGER PRIMARY KEY,
      proposal_id TEXT NOT NULL REFERENCES assistant_proposals (id) ON DELETE CASCADE,
      event_type TEXT NOT NULL,
      detail TEXT NOT NULL DEFAULT '',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX assistant_proposal_events_by_proposal ON assistant_proposal_events (proposal_id, id);

    -- Drafts made before proposals existed keep their ids, so links already handed out still open.
    INSERT INTO assistant_proposals
      (id, therapist_id, kind, title, summary_md, recommendation, proposed_actions, payload, subject_key, status,
       result_md, created_at, updated_at)
    SELECT id, therapist_id, 'no_show_followup', 'Re-engage recent no-shows',
      'Warm re-engagement messages with a reschedule link, one per client.',
      'Review the drafted messages, then approve to queue them.',
      (SELECT json_group_array(json_object('type', 'send_message', 'label', 'Send re-engagement message'))
         FROM json_each(noshow_followups.drafts)),
      json_object('drafts', json(drafts)), appointment_ids,
      CASE status WHEN 'pending' THEN 'proposed' WHEN 'sent' THEN 'done' ELSE 'declined' END,
      CASE status WHEN 'sent' THEN 'Messages were queued.' END,
      created_at, created_at
    FROM noshow_followups;
    INSERT INTO assistant_proposal_events (proposal_id, event_type, detail, created_at)
    SELECT id, 'proposed', 'Nuvo drafted re-engagement messages.', created_at FROM noshow_followups;
    DROP TABLE noshow_followups;
    `,
  },
];
