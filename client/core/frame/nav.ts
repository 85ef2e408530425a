import { phrase } from '../i18n';
import { isGroupPractice, isGroupPracticeClinician, isLicensed, isTrainee, isAssociate } from '../auth/roles';
import type { Therapist } from '../auth/types';

export interface NavItem {
  label: string;
  path: string;
}

export interface NavSection {
  label: string;
  items: NavItem[];
}

export interface NavConfig {
  header: string;
  sections: NavSection[];
}

/** Translation key of an item label: "Needs you" → "nav.needs_you". */
export function navKey(label: string): string {
  return 'nav.' + label.toLowerCase().replace(/[^a-z0-9]/g, '_');
}

/** Where each item leads unless its section says otherwise: the features' own nav entries. */
export type NavPaths = ReadonlyMap<string, string>;

type Entry = string | [label: string, path: string];

const item = (entry: Entry, paths: NavPaths): NavItem =>
  typeof entry === 'string' ? { label: entry, path: paths.get(entry) ?? '/dashboard' } : { label: entry[0], path: entry[1] };

const CONSOLE_ITEMS: Record<string, string> = {
  Today: '/practice-admin',
  'Front Desk': '/practice-admin/front-desk',
  Intake: '/practice-admin/intake',
  Inbox: '/practice-admin/inbox',
  Schedule: '/practice-admin/schedule',
  Operations: '/practice-admin/operations',
  Clients: '/practice-admin/clients',
  Billing: '/practice-admin/billing',
  Finances: '/practice-admin/finances',
  Compliance: '/practice-admin/compliance',
  Claims: '/practice-admin/claims',
  'PDF Forms': '/practice-admin/pdf-forms',
  Comp: '/practice-admin/comp',
  Supervision: '/practice-admin/supervision',
  Team: '/practice-admin/team',
  Settings: '/practice-admin/settings',
};

const SOLO_CONSOLE_ITEMS = new Set([
  'Today',
  'Schedule',
  'Front Desk',
  'Inbox',
  'Clients',
  'Billing',
  'Finances',
  'Compliance',
  'Claims',
  'PDF Forms',
  'Settings',
]);

function consoleNav(therapist: Therapist | null): NavConfig {
  const consoleSection = (label: string, labels: string[]): NavSection => ({
    label,
    items: labels.map((l) => ({ label: l, path: CONSOLE_ITEMS[l] as string })),
  });
  const business = ['Billing', 'Finances', 'Compliance', ...(therapist?.claims_enabled ? ['Claims'] : []), 'PDF Forms', 'Comp'];
  const sections = [
    consoleSection(phrase('Front Office'), ['Today', 'Front Desk', 'Intake', 'Inbox', 'Schedule', 'Operations']),
    consoleSection(phrase('Clients'), ['Clients']),
    consoleSection(phrase('Business'), business),
    consoleSection(phrase('Oversight'), ['Supervision']),
    consoleSection(phrase('Practice'), ['Team', 'Settings']),
  ];
  if (!isGroupPractice(therapist)) {
    for (const s of sections) s.items = s.items.filter((i) => SOLO_CONSOLE_ITEMS.has(i.label));
  }
  return { header: phrase('Practice Admin'), sections: sections.filter((s) => s.items.length > 0) };
}

/** The clinician frame's sidebar for this clinician, by the first role rule that applies. */
export function clinicianNav(therapist: Therapist | null, consoleActive: boolean, paths: NavPaths): NavConfig {
  const section = (label: string, entries: Entry[]): NavSection => ({ label, items: entries.map((e) => item(e, paths)) });
  let config: NavConfig;
  if (consoleActive) {
    config = consoleNav(therapist);
  } else if (isTrainee(therapist) || isGroupPracticeClinician(therapist)) {
    config = {
      header: phrase(isTrainee(therapist) ? 'Trainee Mode' : 'Clinical Trainee'),
      sections: [
        section(phrase('Today'), ['Dashboard', 'Workspace', 'Scribe', 'Inbox']),
        section(phrase('Clients'), ['Clients', 'Schedule', 'Outcomes', ['Supervision', '/t/supervision']]),
        section(phrase('Licensure'), [
          ['Hours', '/t/hours'],
          ['Exam Prep', '/t/exam-prep'],
        ]),
        section(phrase('Practice'), ['Apps']),
        section(phrase('Think with Nuvo'), ['Consult', ['Notebook', '/t/notebook'], ['Resources', '/library']]),
        section(phrase('Account'), ['Settings']),
      ],
    };
  } else if (isAssociate(therapist)) {
    config = {
      header: phrase('Associate Mode'),
      sections: [
        section(phrase('Today'), [['Dashboard', '/a/dashboard'], 'Workspace', 'Scribe', 'Front Desk', 'Needs you', 'Inbox']),
        section(phrase('Clients'), ['Clients', 'Schedule', 'Waitlist', 'Outcomes', 'Acuity', 'Supervision']),
        section(phrase('Licensure'), [
          ['Hours', '/a/hours'],
          ['Exam Prep', '/a/exam-prep'],
        ]),
        section(phrase('Practice'), ['Portal', 'Apps']),
        section(phrase('Think with Nuvo'), ['Consult', 'Notebook', 'Resources']),
        section(phrase('Account'), ['Settings']),
      ],
    };
  } else if (isLicensed(therapist)) {
    const clinical: Entry[] = [
      'Dashboard',
      'Schedule',
      'Waitlist',
      'Clients',
      'Workspace',
      'Scribe',
      'Outcomes',
      'Acuity',
      'Needs you',
      'Reports',
    ];
    if (therapist?.credentialing_enabled) clinical.push('Credentialing');
    config = {
      header: phrase('Private Practice'),
      sections: [
        section(phrase('Clinical'), clinical),
        section(phrase('Think with Nuvo'), ['Consult', 'Apps']),
        section(phrase('Business'), ['Billing', 'Finances']),
        section(phrase('Messages'), ['Front Desk', 'Inbox']),
        section(phrase('Account'), ['Settings']),
      ],
    };
  } else {
    config = {
      header: phrase('Workspace'),
      sections: [
        section(phrase('More'), [
          'Dashboard',
          'Workspace',
          'Scribe',
          'Front Desk',
          'Schedule',
          'Clients',
          'Apps',
          'Outcomes',
          'Consult',
          'Inbox',
          'Resources',
          'Contacts',
          'Billing',
          'Finances',
          'Settings',
        ]),
      ],
    };
  }
  if (!therapist?.practice_role) {
    for (const s of config.sections) s.items = s.items.filter((i) => i.path !== '/practice' && !i.path.startsWith('/practice/'));
  }
  return config;
}

/** Paths whose page is a top of its own, so the header offers no way back. */
const NO_BACK_BUTTON = new Set(['/dashboard', '/patients', '/supervisor', '/workspace', '/settings', '/billing']);

export function showsBackButton(pathname: string): boolean {
  return !NO_BACK_BUTTON.has(pathname);
}

export interface TabItem {
  label: string;
  path: string;
  /** The central record button. */
  primary?: boolean;
}

export function mobileTabs(consoleActive: boolean): TabItem[] {
  if (consoleActive) {
    return [
      { label: 'Admin', path: '/m/practice-admin' },
      { label: 'Front Desk', path: '/m/practice-admin/front-desk' },
      { label: 'Inbox', path: '/m/practice-admin/inbox' },
      { label: 'Clients', path: '/m/practice-admin/clients' },
      { label: 'Settings', path: '/m/practice-admin/settings' },
    ];
  }
  return [
    { label: 'Workspace', path: '/m/workspace' },
    { label: 'Calendar', path: '/m/schedule' },
    { label: 'Record', path: '/m/record', primary: true },
    { label: 'Clients', path: '/m/clients' },
    { label: 'More', path: '/m/more' },
  ];
}
