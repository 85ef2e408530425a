/**
 * Notes the clinician typed in a client's telehealth room, waiting to join the session notes. The
 * room keeps them in a cloud draft and a local copy, each {"telehealthNotes", "updatedAt"}.
 */
export const TELEHEALTH_MARKER = '--- From telehealth session ---';

export const telehealthDraftKey = (patientId: number) => `telehealth-${patientId}`;
export const telehealthLocalKey = (patientId: number) => `nuvo_telehealth_notes:${patientId}`;

export interface TelehealthNotes {
  text: string;
  updatedAt: string | null;
}

/** The notes in a stored copy; none when it holds no words. A bare string counts as the notes themselves. */
export function telehealthNotesOf(value: unknown): TelehealthNotes | null {
  const record = value && typeof value === 'object' ? (value as { telehealthNotes?: unknown; updatedAt?: unknown }) : null;
  const text = typeof value === 'string' ? value : typeof record?.telehealthNotes === 'string' ? record.telehealthNotes : '';
  if (!text.trim()) return null;
  const at = typeof record?.updatedAt === 'string' && !Number.isNaN(Date.parse(record.updatedAt)) ? record.updatedAt : null;
  return { text: text.trim(), updatedAt: at };
}

/** Reads the local copy, which may be the room's JSON record or plain text. */
export function parseLocalNotes(raw: string | null): TelehealthNotes | null {
  if (raw === null) return null;
  try {
    return telehealthNotesOf(JSON.parse(raw));
  } catch {
    return telehealthNotesOf(raw);
  }
}

/**
 * The copy to offer: the newer by its time. A copy without a time loses to one with a time, and on
 * a tie the cloud's wins, since the room writes the cloud copy last.
 */
export function newerNotes(cloud: TelehealthNotes | null, local: TelehealthNotes | null): TelehealthNotes | null {
  if (!cloud || !local) return cloud ?? local;
  const time = (notes: TelehealthNotes) => (notes.updatedAt ? Date.parse(notes.updatedAt) : -Infinity);
  return time(local) > time(cloud) ? local : cloud;
}

/** The session notes with the telehealth notes appended after their marker line. */
export function mergeTelehealthNotes(sessionNotes: string, notes: string): string {
  const before = sessionNotes.trimEnd();
  return `${before ? `${before}\n\n` : ''}${TELEHEALTH_MARKER}\n${notes.trim()}`;
}
