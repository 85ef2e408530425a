import { act, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { enterDesktopHost, installFakeService, json, withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { sessionScript, THERAPISTS } from '../testing/session';
import { LicensedDashboard } from './LicensedDashboard';

withCleanPlatform();

const SUMMARY = {
  generated_at: '2026-05-04T15:00:00Z',
  today_appointments: [
    {
      id: 1,
      patient_id: 7,
      client: 'Rowan Pike',
      appointment_type: 'individual',
      session_modality: 'telehealth',
      scheduled_start: '2026-05-04T16:00:00Z',
      meet_url: 'https://meet.example.test/r',
    },
    {
      id: 2,
      patient_id: 8,
      client: 'Ivy Chen',
      appointment_type: 'couple',
      session_modality: 'in_person',
      scheduled_start: '2026-05-04T18:00:00Z',
      meet_url: 'http://insecure.example.test/x',
    },
  ],
  next_appointment: null,
  needs_attention: {
    alerts: [
      {
        id: 5,
        patient_id: 7,
        client: 'Rowan Pike',
        type: 'RISK_REVIEW_DUE',
        title: 'Risk review due',
        description: 'Last screen was 30 days ago',
      },
    ],
    alert_count: 3,
    unsigned_notes: 2,
    pending_forms: 0,
    not_seen_recently: 1,
    compliance_due: null,
    more_count: 2,
    total: 6,
  },
  revenue_summary: { has_invoices: false },
  caseload_summary: { active_clients: 14, sessions_this_week: 9, assessment_trends: { this_month: 6, improving: 3, worsening: 0 } },
  readiness: { score: 60, completed: 3, total: 5, missing: [{ key: 'billing', label: 'Set up billing', fixLink: '/billing' }] },
  profile_completeness: { score: 100, completed: 5, total: 5, missing: [] },
};

function open(summary: unknown, more: Parameters<typeof installFakeService>[0] = {}) {
  const service = installFakeService({
    ...sessionScript({ ...THERAPISTS.licensed, first_name: 'Lena' }),
    'GET /licensed/dashboard': summary instanceof Response ? summary : json(summary),
    'GET /patients/birthdays': json({ birthdays: [{ id: 7, display_name: 'Rowan Pike', turning_age: 34, days_until: 1 }] }),
    ...more,
  });
  renderInSessions(<LicensedDashboard />, '/dashboard');
  return service;
}

const section = (name: string) => screen.getByRole('region', { name });

describe('licensed home', () => {
  it('shows the day, the queue in order, the readiness cards and birthdays', async () => {
    open(SUMMARY);
    expect(await screen.findByRole('heading', { level: 1, name: 'Good to see you, Lena' })).toBeInTheDocument();
    const schedule = section("Today's schedule");
    expect(await within(schedule).findByText('Rowan Pike')).toBeInTheDocument();
    // Only an https video link gets a "Join" button.
    expect(within(schedule).getAllByRole('button', { name: 'Join' })).toHaveLength(1);
    const queue = section('Follow-up queue');
    const buttons = within(queue)
      .getAllByRole('link')
      .map((l) => l.getAttribute('href'));
    expect(buttons).toEqual(['/workspace', '/patients?filter=stale', '/patients/7?tab=safety&focus=safety', '/patients?filter=risk']);
    expect(within(queue).getByText('+2 more →')).toBeInTheDocument();
    expect(section('Revenue snapshot')).toHaveTextContent('Connect billing to see revenue');
    expect(section('Caseload at a glance')).toHaveTextContent('6 assessments this month · 3 improving');
    expect(section('Business ready')).toHaveTextContent('3 / 5 steps done');
    expect(section('Profile health')).toHaveTextContent('All set! Your practice is ready.');
    expect(section('Upcoming birthdays')).toHaveTextContent('turns 34 · tomorrow');
  });

  it('opens a video link through the desktop link rule', async () => {
    enterDesktopHost();
    open(SUMMARY);
    fireEvent.click(await screen.findByRole('button', { name: 'Join' }));
    await vi.waitFor(() =>
      expect(window.__NUVO__?.invoke).toHaveBeenCalledWith('open_external_url', { url: 'https://meet.example.test/r' }),
    );
  });

  it('says so when the summary fails, and never claims all clear', async () => {
    open(json({ error: 'Service unavailable' }, 503));
    expect(await screen.findByText('Some practice data is unavailable right now. Your shortcuts are still ready.')).toBeInTheDocument();
    expect(screen.queryByText(/All clear/)).not.toBeInTheDocument();
    expect(section('Caseload at a glance')).toHaveTextContent('Unknown');
    expect(screen.getByRole('link', { name: 'New client' })).toHaveAttribute('href', '/patients?new=1');
  });

  it('offers the next session on an empty day, and all clear with nothing to follow up', async () => {
    open({
      ...SUMMARY,
      today_appointments: [],
      next_appointment: { id: 3, patient_id: 9, client: 'Sam Ortiz', scheduled_start: '2026-05-06T16:00:00Z' },
      needs_attention: { alerts: [], total: 0, more_count: 0 },
    });
    expect(await screen.findByText('No sessions today. Next up:')).toBeInTheDocument();
    expect(screen.getByText('Sam Ortiz')).toBeInTheDocument();
    expect(screen.getByText(/All clear/)).toBeInTheDocument();
  });

  it('reloads on the first focus, not again within a minute, and again after', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-05-04T15:00:00Z'));
    const service = open(SUMMARY);
    await within(await screen.findByRole('region', { name: "Today's schedule" })).findByText('Rowan Pike');
    const loads = () => service.callsTo('GET', '/licensed/dashboard').length;
    expect(loads()).toBe(1);
    await act(async () => void window.dispatchEvent(new Event('focus')));
    await vi.waitFor(() => expect(loads()).toBe(2));
    vi.setSystemTime(new Date('2026-05-04T15:00:30Z'));
    await act(async () => void window.dispatchEvent(new Event('focus')));
    expect(loads()).toBe(2);
    vi.setSystemTime(new Date('2026-05-04T15:01:01Z'));
    await act(async () => void window.dispatchEvent(new Event('focus')));
    await vi.waitFor(() => expect(loads()).toBe(3));
    vi.useRealTimers();
  });
});
