import { phrase } from '../../core/i18n';

/** The clinical tools one catalogue opens, standalone or attached to a chosen client. */

export type AppId = 'genogram' | 'ecomap' | 'canvas' | 'safety-plan';

export interface AppEntry {
  id: AppId;
  name: string;
  category: string;
  eyebrow: string;
  description: string;
  status: string;
  /** Can be saved to a chart. */
  clientLinked: boolean;
  /** Can open without a client. */
  standalone: boolean;
  contexts: string[];
  chips: string[];
  /** The address to open: for a client when given, else standalone; phone paths in the phone layout. */
  route(clientId: number | null, phone: boolean): string;
  recommendation(credential: string | null | undefined): string;
}

const routeOf =
  (tool: string) =>
  (clientId: number | null, phone: boolean): string =>
    clientId === null ? `${phone ? '/m' : ''}/apps/${tool}` : phone ? `/m/clients/${clientId}/${tool}` : `/patients/${clientId}/${tool}`;

const always = (sentence: string) => () => sentence;

export const APPS: readonly AppEntry[] = [
  {
    id: 'genogram',
    name: phrase('Genogram'),
    category: phrase('Clinical'),
    eyebrow: phrase('Family systems'),
    description: phrase(
      'Build a clinical family map with structure, emotional relationship lines, notes, life events, and chart-linked exports.',
    ),
    status: phrase('Available'),
    clientLinked: true,
    standalone: true,
    contexts: [phrase('Standalone'), phrase('Client chart')],
    chips: [phrase('Standalone workspace'), phrase('Optional chart save'), phrase('PDF / PNG / SVG export')],
    route: routeOf('genogram'),
    recommendation: (credential) =>
      credential === 'associate'
        ? phrase('Strong fit for case formulation, supervision summaries, and treatment planning.')
        : phrase('Useful when family structure, relational patterns, or collateral context matter.'),
  },
  {
    id: 'ecomap',
    name: phrase('Ecomap'),
    category: phrase('Clinical'),
    eyebrow: phrase('Social ecosystem'),
    description: phrase('Map client supports, stressors, systems, services, and resource flow around the client or family.'),
    status: phrase('Available'),
    clientLinked: true,
    standalone: true,
    contexts: [phrase('Standalone'), phrase('Client chart')],
    chips: [phrase('Standalone workspace'), phrase('Optional chart save'), phrase('Support / stress / flow lines')],
    route: routeOf('ecomap'),
    recommendation: always(phrase('Useful when social supports, system involvement, isolation, or resource gaps matter.')),
  },
  {
    id: 'canvas',
    name: phrase('Clinical Canvas'),
    category: phrase('Clinical'),
    eyebrow: phrase('Free-form thinking'),
    description: phrase('Free-form thinking surface for case formulation, supervision whiteboards, and treatment-plan diagrams.'),
    status: phrase('Available'),
    clientLinked: true,
    standalone: true,
    contexts: [phrase('Standalone'), phrase('Client chart')],
    chips: [phrase('Standalone workspace'), phrase('Optional chart save'), phrase('PNG / SVG export'), phrase('Version history')],
    route: routeOf('canvas'),
    recommendation: always(phrase('Useful for free-form case formulation, supervision whiteboards, or visual treatment planning.')),
  },
  {
    id: 'safety-plan',
    name: phrase('Safety Plan'),
    category: phrase('Crisis'),
    eyebrow: phrase('Crisis protocol'),
    description: phrase(
      'Build a bilingual collaborative safety plan with warning signs, coping steps, supports, crisis contacts, and means-safety planning.',
    ),
    status: phrase('Available'),
    clientLinked: true,
    standalone: false,
    contexts: [phrase('Client chart')],
    chips: [phrase('Saved to chart'), phrase('English / Spanish'), phrase('Crisis lines included')],
    route: routeOf('safety-plan'),
    recommendation: always(phrase('Use when risk, self-harm, suicidal ideation, crisis coping, or means safety needs a structured plan.')),
  },
];

export interface ChosenClient {
  id: number;
  name: string;
}

export type Launch =
  | { kind: 'client'; hint: string; label: string; to: string; values: { client?: string; app: string } }
  | { kind: 'standalone'; hint: string; label: string; to: string; values: { app: string } }
  | { kind: 'needs-client'; hint: string; label: string; to: null; values: { app: string } };

/** What the launch card offers for the selected app and client (sentences are English, translated when shown). */
export function launchOf(app: AppEntry, client: ChosenClient | null, phone: boolean): Launch {
  if (client) {
    return {
      kind: 'client',
      hint: phrase('Open for {client} and save to that client profile.'),
      label: phrase('Open {app}'),
      to: app.route(client.id, phone),
      values: { client: client.name, app: app.name },
    };
  }
  if (app.standalone) {
    return {
      kind: 'standalone',
      hint: phrase('Open standalone. You can export now, then attach work to a client later.'),
      label: phrase('Open standalone {app}'),
      to: app.route(null, phone),
      values: { app: app.name },
    };
  }
  return {
    kind: 'needs-client',
    hint: phrase('Choose a client to continue.'),
    label: phrase('Choose client'),
    to: null,
    values: { app: app.name },
  };
}

interface CaseloadRow {
  id: number;
  display_name?: string | null;
  first_name?: string | null;
  last_name?: string | null;
  client_id?: string | null;
  case_type?: string | null;
  client_type?: string | null;
  status?: string | null;
}

/** The name a client is chosen by: display name, else first and last, else chart code. */
export function chooserName(row: CaseloadRow): string {
  const display = (row.display_name ?? '').trim();
  if (display) return display;
  const full = [row.first_name, row.last_name]
    .filter((part) => part && part.trim())
    .join(' ')
    .trim();
  return full || (row.client_id ?? '').trim() || `#${row.id}`;
}

/** Clients whose name or chart code holds the search, case and accents aside. */
export function matchClients<T extends CaseloadRow>(rows: readonly T[], search: string): T[] {
  const fold = (s: string) => s.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
  const needle = fold(search.trim());
  if (!needle) return [...rows];
  return rows.filter((row) => fold(`${chooserName(row)} ${row.client_id ?? ''}`).includes(needle));
}
