import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Therapist } from '../auth/types';
import { changeLanguage, type LanguageCode } from '../i18n';
import { json, resetPlatform } from '../testing/fakeService';
import { renderPage, testRegistry } from '../testing/render';
import { signedInAs } from '../testing/session';
import { es } from '../i18n/keys/es';
import { fr } from '../i18n/keys/fr';
import { zh } from '../i18n/keys/zh';
import { clinicianNav, mobileTabs, navKey } from './nav';

const LENA: Therapist = { id: 1, email: 'l@x', full_name: 'Lena Ortiz', credential_type: 'licensed', practice_role: 'owner' };

function service(alerts: unknown, therapist: Therapist = LENA) {
  return signedInAs(therapist, {
    'GET /patients/alerts': alerts instanceof Response ? alerts : json({ alerts }),
    'POST /patients/alerts/11/read': json({ ok: true }),
    'POST /patients/alerts/dismiss-all': json({ ok: true }),
  });
}

const location = () => screen.getByTestId('location').textContent;
const sections = (t: Therapist, consoleActive = false) =>
  clinicianNav(t, consoleActive, testRegistry().navPaths).sections.map((s) => `${s.label}: ${s.items.map((i) => i.label).join(', ')}`);

beforeEach(() => resetPlatform());
afterEach(() => resetPlatform());

describe('sidebar by role', () => {
  it.each<[string, Therapist, boolean, string, string[]]>([
    [
      'licensed',
      { id: 1, email: 'x', credential_type: 'licensed' },
      false,
      'Private Practice',
      [
        'Clinical: Dashboard, Schedule, Waitlist, Clients, Workspace, Scribe, Outcomes, Acuity, Needs you, Reports',
        'Think with Nuvo: Consult, Apps',
        'Business: Billing, Finances',
        'Messages: Front Desk, Inbox',
        'Account: Settings',
      ],
    ],
    [
      'licensed with credentialing',
      { id: 1, email: 'x', credential_type: 'licensed', credentialing_enabled: true },
      false,
      'Private Practice',
      [
        'Clinical: Dashboard, Schedule, Waitlist, Clients, Workspace, Scribe, Outcomes, Acuity, Needs you, Reports, Credentialing',
        'Think with Nuvo: Consult, Apps',
        'Business: Billing, Finances',
        'Messages: Front Desk, Inbox',
        'Account: Settings',
      ],
    ],
    [
      'associate in a group practice',
      { id: 1, email: 'x', credential_type: 'associate', practice_role: 'clinician', practice_member_count: 3 },
      false,
      'Clinical Trainee',
      [
        'Today: Dashboard, Workspace, Scribe, Inbox',
        'Clients: Clients, Schedule, Outcomes, Supervision',
        'Licensure: Hours, Exam Prep',
        'Practice: Apps',
        'Think with Nuvo: Consult, Notebook, Resources',
        'Account: Settings',
      ],
    ],
    [
      'associate',
      { id: 1, email: 'x', credential_type: 'associate' },
      false,
      'Associate Mode',
      [
        'Today: Dashboard, Workspace, Scribe, Front Desk, Needs you, Inbox',
        'Clients: Clients, Schedule, Waitlist, Outcomes, Acuity, Supervision',
        'Licensure: Hours, Exam Prep',
        'Practice: Portal, Apps',
        'Think with Nuvo: Consult, Notebook, Resources',
        'Account: Settings',
      ],
    ],
    [
      'console in a group practice with claims',
      { id: 1, email: 'x', credential_type: 'licensed', practice_role: 'owner', practice_plan_status: ' Group ', claims_enabled: true },
      true,
      'Practice Admin',
      [
        'Front Office: Today, Front Desk, Intake, Inbox, Schedule, Operations',
        'Clients: Clients',
        'Business: Billing, Finances, Compliance, Claims, PDF Forms, Comp',
        'Oversight: Supervision',
        'Practice: Team, Settings',
      ],
    ],
    [
      'console of a solo practice',
      { id: 1, email: 'x', credential_type: 'licensed', practice_role: 'owner', practice_plan_status: 'solo' },
      true,
      'Practice Admin',
      [
        'Front Office: Today, Front Desk, Inbox, Schedule',
        'Clients: Clients',
        'Business: Billing, Finances, Compliance, PDF Forms',
        'Practice: Settings',
      ],
    ],
    [
      'no credential type',
      { id: 1, email: 'x' },
      false,
      'Workspace',
      [
        'More: Dashboard, Workspace, Scribe, Front Desk, Schedule, Clients, Apps, Outcomes, Consult, Inbox, Resources, Contacts, Billing, Finances, Settings',
      ],
    ],
  ])('%s', (_name, therapist, consoleActive, header, expected) => {
    expect(clinicianNav(therapist, consoleActive, testRegistry().navPaths).header).toBe(header);
    expect(sections(therapist, consoleActive)).toEqual(expected);
  });

  it('trainee items lead to the trainee pages and labels have translation keys', () => {
    const trainee = clinicianNav({ id: 1, email: 'x', credential_type: 'trainee' }, false, testRegistry().navPaths);
    expect(trainee.header).toBe('Trainee Mode');
    expect(
      trainee.sections
        .flatMap((s) => s.items)
        .filter((i) => i.path.startsWith('/t/'))
        .map((i) => i.path),
    ).toEqual(['/t/supervision', '/t/hours', '/t/exam-prep', '/t/notebook']);
    expect(navKey('Needs you')).toBe('nav.needs_you');
    expect(navKey('PDF Forms')).toBe('nav.pdf_forms');
  });
});

describe('navigation in other languages', () => {
  it('every item of every workspace, desktop and phone, has its word in each language', () => {
    const workspaces: [Therapist, boolean][] = [
      [{ id: 1, email: 'x', credential_type: 'licensed', credentialing_enabled: true }, false],
      [{ id: 1, email: 'x', credential_type: 'associate' }, false],
      [{ id: 1, email: 'x', credential_type: 'associate', practice_role: 'clinician', practice_member_count: 3 }, false],
      [{ id: 1, email: 'x', credential_type: 'trainee' }, false],
      [{ id: 1, email: 'x', credential_type: 'licensed', practice_role: 'owner', practice_member_count: 4 }, true],
    ];
    const labels = new Set([
      ...workspaces.flatMap(([t, consoleActive]) =>
        clinicianNav(t, consoleActive, testRegistry().navPaths).sections.flatMap((s) => s.items.map((i) => i.label)),
      ),
      ...[false, true].flatMap((consoleActive) => mobileTabs(consoleActive).map((tab) => tab.label)),
    ]);
    for (const [language, table] of [
      ['es', es],
      ['fr', fr],
      ['zh', zh],
    ] as const) {
      const missing = [...labels].filter((label) => !(navKey(label).slice('nav.'.length) in table.nav));
      expect(missing, language).toEqual([]);
    }
  });
});

describe('clinician frame header', () => {
  it('the bell counts unread alerts, opens one at its destination and marks it read', async () => {
    const fake = service([
      { id: 11, alert_type: 'CLIENT_LATE_CANCEL', title: 'Late cancellation', patient_id: 3, metric_value: '42', is_read: false },
      { id: 12, alert_type: 'WORKFLOW_COMPLETE', title: 'Workflow finished', is_read: true },
    ]);
    renderPage('/dashboard');
    const bell = await screen.findByRole('button', { name: '1 new alert' });
    fireEvent.click(bell);
    expect(await screen.findByText('2 Alerts')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Late cancellation'));
    await waitFor(() => expect(location()).toBe('/billing?client=3&late_cancel=42'));
    expect(fake.callsTo('POST', '/patients/alerts/11/read')).toHaveLength(1);
  });

  it('shows the signed-in name and alert text as isolates without direction controls', async () => {
    service(
      [
        {
          id: 14,
          alert_type: 'X',
          title: 'Late\u202E 40',
          client_name: 'Ann\u202Egnp.exe\u202C',
          description: 'Owes\u202D 12',
          is_read: true,
        },
      ],
      { ...LENA, full_name: 'Lena\u202E Ortiz' },
    );
    renderPage('/dashboard');
    expect((await screen.findByTestId('signed-in-name')).querySelector('bdi')?.textContent).toBe('Lena Ortiz');
    fireEvent.click(await screen.findByRole('button', { name: 'No new alerts' }));
    for (const shown of ['Late 40', 'Anngnp.exe', 'Owes 12']) expect((await screen.findByText(shown)).tagName).toBe('BDI');
  });

  it('with the console active an alert opens the console page', async () => {
    localStorage.setItem('nuvo.practiceAdminMode.1', 'admin');
    const fake = service([{ id: 13, alert_type: 'CLIENT_PAYMENT_FAILED', title: 'Payment failed', is_read: true }]);
    renderPage('/practice-admin');
    fireEvent.click(await screen.findByRole('button', { name: 'No new alerts' }));
    fireEvent.click(await screen.findByText('Payment failed'));
    await waitFor(() => expect(location()).toBe('/practice-admin/billing'));
    expect(fake.callsTo('POST', '/patients/alerts/13/read')).toHaveLength(0);
  });

  it('"Clear all" dismisses every alert and the list reloads', async () => {
    const fake = service([{ id: 13, alert_type: 'CLIENT_PAYMENT_FAILED', title: 'Payment failed', is_read: false }]);
    renderPage('/dashboard');
    fireEvent.click(await screen.findByRole('button', { name: '1 new alert' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Clear all' }));
    await waitFor(() => expect(fake.callsTo('POST', '/patients/alerts/dismiss-all')).toHaveLength(1));
    await waitFor(() => expect(fake.callsTo('GET', '/patients/alerts').length).toBeGreaterThan(1));
  });

  it.each<[LanguageCode, string, RegExp]>([
    ['en', 'No new alerts', /^Mar 5, 2026, 2:30\sPM$/],
    ['fr', 'Aucune nouvelle alerte', /^5 mars 2026, 14:30$/],
    ['zh', '没有新提醒', /^2026年3月5日 14:30$/],
  ])('alert times read in the interface language (%s)', async (language, bellName, time) => {
    await changeLanguage(language);
    try {
      // No zone on the stamp: local wall-clock time, the same in every time zone.
      service([{ id: 14, alert_type: 'WORKFLOW_COMPLETE', title: 'Workflow finished', is_read: true, created_at: '2026-03-05T14:30:00' }]);
      renderPage('/dashboard');
      fireEvent.click(await screen.findByRole('button', { name: bellName }));
      expect(await screen.findByText(time)).toBeInTheDocument();
    } finally {
      await changeLanguage('en');
    }
  });

  it.each<[LanguageCode, string, string]>([
    ['es', '1 alerta nueva', '1 alerta'],
    ['fr', '1 nouvelle alerte', '1 alerte'],
  ])('the bell and the list count alerts in the interface language (%s)', async (language, bellName, heading) => {
    await changeLanguage(language);
    try {
      service([{ id: 15, alert_type: 'WORKFLOW_COMPLETE', title: 'Workflow finished', is_read: false }]);
      renderPage('/dashboard');
      fireEvent.click(await screen.findByRole('button', { name: bellName }));
      expect(await screen.findByText(heading)).toBeInTheDocument();
    } finally {
      await changeLanguage('en');
    }
  });

  it('says when the alerts cannot be loaded', async () => {
    service(json({ error: 'Alerts are resting.' }, 503));
    renderPage('/dashboard');
    fireEvent.click(await screen.findByRole('button', { name: 'No new alerts' }));
    expect(await screen.findByText('Alerts are resting.', {}, { timeout: 4000 })).toBeInTheDocument();
    expect(screen.getByText('No alerts')).toBeInTheDocument();
  });

  it('the workspace switch moves an owner between the console and their caseload', async () => {
    service([]);
    renderPage('/dashboard');
    const sidebar = () => screen.findByRole('navigation', { name: 'Workspace navigation' });
    expect(within(await sidebar()).getByText('Private Practice')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Admin'));
    await waitFor(() => expect(location()).toBe('/practice-admin'));
    expect(localStorage.getItem('nuvo.practiceAdminMode.1')).toBe('admin');
    await waitFor(async () => expect(within(await sidebar()).getByText('Front Office')).toBeInTheDocument());
    fireEvent.click(screen.getByText('Clinician'));
    await waitFor(() => expect(location()).toBe('/dashboard'));
    await waitFor(async () => expect(within(await sidebar()).getByText('Private Practice')).toBeInTheDocument());
  });

  it('an owner who lands on the console sees its menu and the switch on "Admin"', async () => {
    service([]);
    localStorage.setItem('nuvo.practiceAdminMode.1', 'clinician');
    renderPage('/practice-admin');
    const sidebar = () => screen.findByRole('navigation', { name: 'Workspace navigation' });
    await waitFor(async () => expect(within(await sidebar()).getByText('Front Office')).toBeInTheDocument());
    expect(localStorage.getItem('nuvo.practiceAdminMode.1')).toBe('admin');
    expect(screen.getByRole('radio', { name: 'Admin' })).toBeChecked();
  }, 20_000);

  it.each([
    ['/dashboard', false],
    ['/billing', false],
    ['/outcomes', true],
    ['/patients/4', true],
  ])('back button on %s: %s', async (path, shown) => {
    service([], { ...LENA, practice_role: null });
    renderPage(path);
    await screen.findByTestId('signed-in-name');
    expect(screen.queryByRole('button', { name: 'Back' }) !== null).toBe(shown);
    expect(screen.queryByRole('radiogroup', { name: 'Workspace mode' })).toBeNull();
  });
});
