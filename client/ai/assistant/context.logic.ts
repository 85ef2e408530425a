import type { AssistantStarter, AssistantSurface } from '../../core/features/manifest';
import { surfaceOf } from '../../core/features/surfaces';
import type { PageContext } from './types';

export interface ClientRow {
  id?: unknown;
  client_label?: unknown;
  display_name?: unknown;
  client_name?: unknown;
  patient_name?: unknown;
  client_id?: unknown;
}

export interface Clinician {
  credential_type?: unknown;
  assistant_verbosity?: unknown;
}

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** The chart a path is on: "/patients/" followed by digits, else none. */
export function chartIdOf(path: string): number | null {
  const match = /^\/patients\/(\d+)(?:\/|$)/.exec(path);
  const id = match ? Number(match[1]) : NaN;
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}

export function clientName(row: ClientRow | undefined): string | null {
  if (!row) return null;
  for (const key of ['client_label', 'display_name', 'client_name', 'patient_name', 'client_id'] as const) {
    const value = text(row[key]);
    if (value) return value;
  }
  return null;
}

/** The starters a surface offers; surfaces without their own fall back to the dashboard's in the empty panel. */
export function startersFor(surface: AssistantSurface, all: readonly AssistantSurface[]): { starters: AssistantStarter[]; own: boolean } {
  if (surface.starters && surface.starters.length > 0) return { starters: surface.starters, own: true };
  return { starters: all.find((s) => s.surface === 'dashboard')?.starters ?? [], own: false };
}

/** Everything the agent is told about where the clinician is, built from the route and the caseload. */
export function pageContext(
  path: string,
  surfaces: readonly AssistantSurface[],
  clinician: Clinician | null,
  clients: readonly ClientRow[],
): PageContext {
  const surface = surfaceOf(surfaces, path);
  const patientId = chartIdOf(path);
  const credentialType = text(clinician?.credential_type) || 'licensed';
  const { starters, own } = startersFor(surface, surfaces);
  return {
    surface: surface.surface,
    label: surface.label,
    path,
    patientId,
    patientName: patientId === null ? null : clientName(clients.find((row) => Number(row.id) === patientId)),
    credentialType,
    workspaceMode: credentialType === 'trainee' ? 'agency_companion' : 'private_practice',
    responseStyle: text(clinician?.assistant_verbosity) || 'balanced',
    visibleClients:
      surface.surface === 'patients'
        ? clients
            .slice(0, 12)
            .map((row) => text(row.display_name) || text(row.client_id))
            .filter(Boolean)
        : [],
    suggestedActions: own ? starters.map((s) => s.label) : [],
  };
}
