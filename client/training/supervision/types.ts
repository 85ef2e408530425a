/** A question or topic queued for supervision; anything but "discussed" is still open. */
export interface SupervisionItem {
  id: number;
  title: string;
  details: string;
  patient_id: number | null;
  display_name?: string | null;
  client_id?: string | null;
  priority: 'normal' | 'high' | string;
  source: string;
  status?: string | null;
  created_at: string;
}

/** A follow-up to-do; `due_at` is a calendar day. */
export interface ActionItem {
  id: number;
  text: string;
  due_at: string | null;
  status: 'open' | 'done' | string;
  completed_at: string | null;
  patient_id: number | null;
  display_name?: string | null;
  client_id?: string | null;
}

/** An earlier supervision discussion, or a supervisor's reply through a share link. */
export interface DiscussionEntry {
  id: number;
  feedback_text: string;
  created_at: string;
  patient_id: number | null;
  display_name?: string | null;
  client_id?: string | null;
  source?: string;
  author_name?: string | null;
}

export interface ClientOption {
  id: number;
  display_name?: string | null;
  client_id?: string | null;
}

export interface ShareLink {
  id: number;
  token?: string;
  url?: string;
  supervisor_name?: string | null;
  supervisor_email?: string | null;
  label?: string | null;
  expires_at: string;
  revoked_at?: string | null;
}

export interface NewShareLink {
  url?: string;
  token?: string;
  emailed?: boolean;
}

export interface SharedQuestion {
  id: number;
  /** The client's initials; null for a general question. */
  client_label: string | null;
  title: string;
  details: string;
  priority: string;
}

export interface PublicShare {
  trainee_name: string;
  supervisor_name: string;
  items: SharedQuestion[];
}

export interface MeetingDraft {
  summary: string;
  discussion_notes: string;
  action_items: string[];
}

export interface NewTodo {
  text: string;
  due_at: string | null;
}

export interface ChatTurn {
  role: 'user' | 'assistant';
  content: string;
}
