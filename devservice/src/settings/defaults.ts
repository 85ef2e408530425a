import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { updateScheduleProfile } from '../schedule/settings.js';
import { badRequest, bodyOf, type Fields } from '../http.js';
import type { Db } from '../db.js';

export const DEFAULT_DURATIONS = [30, 45, 50, 53, 60, 75, 90] as const;
export const DEFAULT_NOTE_FORMATS = ['SOAP', 'DAP', 'BIRP', 'GIRP', 'DMH_SIR', 'INTAKE', 'PROGRESS'] as const;
export const DEFAULT_APPOINTMENT_TYPES = ['individual', 'couple', 'family', 'group'] as const;
const CPT_CODE = /^\d{4}[0-9A-Z]$/;

export interface SessionDefaults {
  default_session_duration: number | null;
  default_note_format: string | null;
  default_appointment_type: string | null;
  default_cpt_code: string | null;
}

export function readDefaults(db: Db, therapistId: number): SessionDefaults {
  return db
    .prepare(
      `SELECT default_session_duration, default_note_format, default_appointment_type, default_cpt_code
       FROM therapists WHERE id = ?`,
    )
    .get(therapistId) as SessionDefaults;
}

const none = (value: unknown) => value === null || value === '' || value === undefined;

/** Each default is one of its listed values or none; a value outside the lists is refused, not dropped. */
export function checkDefaults(fields: Fields): Partial<SessionDefaults> {
  const changes: Partial<SessionDefaults> = {};
  if ('default_session_duration' in fields) {
    const value = fields.default_session_duration;
    const minutes = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
    if (none(value)) changes.default_session_duration = null;
    else if ((DEFAULT_DURATIONS as readonly unknown[]).includes(minutes))
      changes.default_session_duration = minutes as number;
    else throw badRequest('Choose a session length from the list.');
  }
  if ('default_note_format' in fields) {
    const value = fields.default_note_format;
    if (none(value)) changes.default_note_format = null;
    else if ((DEFAULT_NOTE_FORMATS as readonly unknown[]).includes(value))
      changes.default_note_format = value as string;
    else throw badRequest('Choose a note format from the list.');
  }
  if ('default_appointment_type' in fields) {
    const value = fields.default_appointment_type;
    if (none(value)) changes.default_appointment_type = null;
    else if ((DEFAULT_APPOINTMENT_TYPES as readonly unknown[]).includes(value))
      changes.default_appointment_type = value as string;
    else throw badRequest('Choose an appointment type from the list.');
  }
  if ('default_cpt_code' in fields) {
    const value =
      typeof fields.default_cpt_code === 'string'
        ? fields.default_cpt_code.trim().toUpperCase()
        : fields.default_cpt_code;
    if (none(value)) changes.default_cpt_code = null;
    else if (typeof value === 'string' && CPT_CODE.test(value)) changes.default_cpt_code = value;
    else throw badRequest('A service code is five characters, such as 90837.');
  }
  return changes;
}

/**
 * GET and POST "/billing/client-payments/defaults": where new sessions, notes and invoices
 * start. They live on the clinician record so the note editor reads them from "/auth/me".
 */
export const defaultsRoutes: FastifyPluginAsync = async (app) => {
  app.get('/billing/client-payments/defaults', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return { defaults: readDefaults(app.db, therapistId) };
  });

  app.post('/billing/client-payments/defaults', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const body = bodyOf(request);
    const fields = body.defaults;
    if (typeof fields !== 'object' || fields === null || Array.isArray(fields))
      throw badRequest('Send the defaults as an object.');
    const changes = checkDefaults(fields as Fields);
    const columns = Object.keys(changes) as (keyof SessionDefaults)[];
    app.db.transaction(() => {
      if (columns.length > 0)
        // Column names come from the fixed checks above, never from the body.
        app.db
          .prepare(`UPDATE therapists SET ${columns.map((c) => `${c} = ?`).join(', ')} WHERE id = ?`)
          .run(...columns.map((c) => changes[c]), therapistId);
      // The schedule keeps its own starting length and type for new appointments; keep it in step.
      const schedule: Fields = {};
      if (changes.default_session_duration) schedule.default_session_duration = changes.default_session_duration;
      if (changes.default_appointment_type) schedule.default_appointment_type = changes.default_appointment_type;
      if (Object.keys(schedule).length > 0) updateScheduleProfile(app.db, therapistId, schedule);
    })();
    return { defaults: readDefaults(app.db, therapistId) };
  });
};
