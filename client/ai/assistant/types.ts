/** The agent's structured proposal, as the panel keeps it after normalising. */
export type ActionKind =
  | 'show_client'
  | 'open_case'
  | 'schedule_picker'
  | 'draft_letter'
  | 'risk_review'
  | 'assessment_batch_preview'
  | 'create_follow_up_task'
  | 'prepare_session';
export type ActionStatus = 'ready' | 'loading' | 'empty' | 'error' | 'needs_permission' | 'completed';

export interface AssistantAction {
  id: string;
  kind: ActionKind;
  status: ActionStatus;
  title: string;
  summary: string;
  payload: Record<string, unknown>;
  actions: unknown[];
  meta: Record<string, unknown>;
}

export interface Sources {
  items: { kind: string; label: string }[];
  fromGeneralKnowledge: boolean;
}

export type MemoryAction = 'saved' | 'updated' | 'forgotten';

export interface MemoryNotice {
  note: string;
  scope: 'therapist' | 'patient';
  patientId: number | null;
  client: string;
  priorMemoryMd: string | null;
  action: MemoryAction;
  status: 'saved' | 'undone';
}

export type PanelMessage =
  | {
      id: string;
      role: 'user' | 'assistant';
      content: string;
      sources?: Sources;
      onboarding?: boolean;
      onboardingStage?: string;
      /** Answered by the local model while the service was out of reach. */
      offline?: boolean;
    }
  | { id: string; role: 'assistant_action'; action: AssistantAction }
  | ({ id: string; role: 'memory_chip' } & MemoryNotice)
  | { id: string; role: 'system_action'; content: string; actionType?: string };

export interface Approval {
  actionId: string;
  title: string;
  preview: string;
  /** What the phone's booking card shows: the client and the proposed appointment, when sent. */
  patientId?: unknown;
  patientCode?: unknown;
  appointment?: Record<string, unknown>;
}

export interface Artifact {
  kind: 'report' | 'document';
  title: string;
  downloadUrl: string;
  format: 'docx' | 'pdf';
}

export interface ClientOption {
  id: number;
  displayName: string;
  clientId: string;
  clientType: string;
}

export interface Disambiguation {
  name: string;
  originalMessage: string;
  options: ClientOption[];
}

export interface BatchPicker {
  assessmentType: string;
  spreadOption: 'now' | 'spread';
  actionId: string;
  patients: { id: number; name: string; clientId: string }[];
  selected: number[];
}

/** One reply being read, and what the panel shows while and after it arrives. */
export interface ReplyState {
  messages: PanelMessage[];
  streaming: string;
  sources: Sources | null;
  approval: Approval | null;
  artifact: Artifact | null;
  disambiguation: Disambiguation | null;
  batch: BatchPicker | null;
  waiting: boolean;
  /** The reply saw its "done". */
  finished: boolean;
  error: string | null;
  /** The reply now arriving comes from the local model; unset when none is arriving. */
  arrivingOffline?: boolean;
}

/** What the assistant is told about the page it was opened on. */
export interface PageContext {
  surface: string;
  label: string;
  path: string;
  patientId: number | null;
  patientName: string | null;
  credentialType: string;
  workspaceMode: 'agency_companion' | 'private_practice';
  responseStyle: string;
  visibleClients: string[];
  suggestedActions: string[];
}
