// The page the schedule benchmark drives in Chromium: the real schedule page over a stubbed
// service holding a busy week or a busy month, and a plain HTML table of the same appointments
// as the baseline.
import { DateTime } from 'luxon';
import { createRoot, type Root } from 'react-dom/client';
import { MemoryRouter } from 'react-router';
import { AppProviders } from '../core/AppProviders';
import { AuthContext } from '../core/auth/AuthProvider';
import { createQueryClient } from '../core/lib/queryClient';
import Schedule from '../practice/schedule/Schedule';
import type { Appointment } from '../practice/schedule/types';
import { afterNextFrame, recordFrames } from './frames';

const NAMES = ['Maya Brooks', 'Jordan Kim', 'Elena Alvarez', 'Marcus Washington', 'Priya Shah', 'Noah Fischer', 'Aisha Okafor'];
const TYPES = ['individual', 'couple', 'family', 'group', 'phone', 'intake', 'crisis', 'calendar_block'];
const LENGTHS = [30, 45, 50, 50, 60, 90];

/** `count` appointments spread over the days from `first`, 7 am to 8 pm, several at a time. */
function makeAppointments(count: number, first: DateTime, days: number): Appointment[] {
  return Array.from({ length: count }, (_, i) => {
    const day = first.plus({ days: i % days });
    const start = day.set({ hour: 7 + ((i * 5) % 13), minute: [0, 15, 30, 45][i % 4] });
    return {
      id: i + 1,
      patient_id: i % 8 === 7 ? null : 1000 + (i % 120),
      display_name: `${NAMES[i % NAMES.length]} ${i}`,
      appointment_type: TYPES[i % TYPES.length]!,
      scheduled_start: start.toUTC().toISO({ suppressMilliseconds: true })!,
      duration_minutes: LENGTHS[i % LENGTHS.length]!,
      location: i % 3 === 0 ? 'Telehealth' : 'Office 2',
      status: 'scheduled',
      meet_url: i % 4 === 0 ? 'https://meet.example.org/abc-defg-hij' : null,
    } as Appointment;
  });
}

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
const json = (body: unknown) => new Response(JSON.stringify(body), { status: 200, headers: { 'Content-Type': 'application/json' } });

let payload = '[]';
let eventsPayload = '{"events":[]}';
let root: Root | null = null;

window.fetch = async (input: RequestInfo | URL) => {
  const path = new URL(String(input), location.href).pathname.replace(/^\/api/, '');
  if (path === '/agent/appointments') return new Response(payload, { status: 200, headers: { 'Content-Type': 'application/json' } });
  if (path === '/google/events') return new Response(eventsPayload, { status: 200, headers: { 'Content-Type': 'application/json' } });
  if (path === '/patients') return json([]);
  if (path === '/agent/appointments/conflicts') return json({ conflicts: [] });
  if (path === '/schedule/profile')
    return json({ working_hours: null, telehealth_url: null, default_session_duration: 50, default_appointment_type: 'individual' });
  return json({});
};

const therapist = { id: 1, email: 'bench@example.test', full_name: 'Bench Clinician', first_name: 'Bench', credential_type: 'licensed' };
const auth = { therapist, isLoading: false, login: () => {}, logout: async () => {}, refreshTherapist: async () => {} };

const until = async (done: () => boolean) => {
  while (!done()) await new Promise((resolve) => setTimeout(resolve, 1));
};
const container = () => document.getElementById('root') as HTMLElement;
const blocks = () => container().querySelectorAll('[data-testid^="block-"]').length;
const outsideBlocks = () => container().querySelectorAll('[data-testid="external-block"]').length;
const OUTSIDE_TITLES = ['Eye exam', 'School pickup', 'Case consultation group', 'Gym', 'CE webinar', null];

/**
 * Outside calendar events over the same days; every fourth mirrors an appointment (which then
 * carries its event id), so the schedule must draw that one once, as the appointment.
 */
function makeOutsideEvents(count: number, appointments: Appointment[], first: DateTime, days: number) {
  return Array.from({ length: count }, (_, i) => {
    const mirrored = i % 4 === 0 ? appointments[(i * 7) % appointments.length] : undefined;
    if (mirrored) {
      mirrored.google_event_id = `g${i}`;
      return {
        google_event_id: `g${i}`,
        display_name: 'Nuvo session',
        scheduled_start: mirrored.scheduled_start,
        duration_minutes: mirrored.duration_minutes,
        source_label: 'Work',
      };
    }
    const start = first.plus({ days: i % days }).set({ hour: 6 + ((i * 3) % 15), minute: [10, 40][i % 2] });
    return {
      google_event_id: `g${i}`,
      display_name: OUTSIDE_TITLES[i % OUTSIDE_TITLES.length],
      scheduled_start: start.toUTC().toISO({ suppressMilliseconds: true }),
      duration_minutes: [30, 60, 45][i % 3],
      source_label: ['Personal', 'Family', 'Work'][i % 3],
    };
  });
}
const pick = (view: string) => (container().querySelector(`input[type="radio"][value="${view}"]`) as HTMLInputElement).click();
const button = (name: string) => container().querySelector(`button[aria-label="${name}"]`) as HTMLButtonElement;

let expected = 0;
let expectedOutside = 0;

const bench = {
  /** A week (from this Sunday) or a month (this one) holding `count` appointments, and `outside` events. */
  prepare(count: number, span: 'week' | 'month', outside = 0) {
    const today = DateTime.local().startOf('day');
    const first = span === 'week' ? today.minus({ days: today.weekday % 7 }) : today.startOf('month');
    const days = span === 'week' ? 7 : today.daysInMonth!;
    const appointments = makeAppointments(count, first, days);
    const events = makeOutsideEvents(outside, appointments, first, days);
    payload = JSON.stringify(appointments);
    eventsPayload = JSON.stringify({ events });
    expected = count;
    expectedOutside = events.length - Math.ceil(outside / 4);
  },

  async staticTable(): Promise<number> {
    const host = document.getElementById('static') as HTMLElement;
    host.innerHTML = '';
    await afterNextFrame();
    const start = performance.now();
    const rows = (JSON.parse(payload) as Appointment[])
      .map((a) => {
        const at = DateTime.fromISO(a.scheduled_start).toLocal();
        return `<tr><td>${at.toFormat('ccc, LLL d')}</td><td>${at.toFormat('h:mm a')}</td><td><a href="#">${escapeHtml(a.display_name)}</a></td><td>${escapeHtml(a.appointment_type)}</td><td>${a.duration_minutes}m</td><td>${escapeHtml(a.location ?? '')}</td></tr>`;
      })
      .join('');
    host.innerHTML = `<table><thead><tr><th>Day</th><th>Time</th><th>Client</th><th>Type</th><th>Length</th><th>Location</th></tr></thead><tbody>${rows}</tbody></table>`;
    void host.offsetHeight;
    await afterNextFrame();
    const elapsed = performance.now() - start;
    host.innerHTML = '';
    return elapsed;
  },

  /** Mounts the page on today's agenda and waits for the list (not timed). */
  async mount(): Promise<void> {
    root?.unmount();
    root = createRoot(container());
    root.render(
      <AppProviders queryClient={createQueryClient()}>
        <AuthContext.Provider value={auth}>
          <MemoryRouter initialEntries={['/schedule']}>
            <Schedule />
          </MemoryRouter>
        </AuthContext.Provider>
      </AppProviders>,
    );
    await until(
      () =>
        Boolean(container().querySelector('input[type="radio"][value="week"]')) &&
        !container().textContent?.includes('Loading schedule...'),
    );
    await afterNextFrame();
  },

  /** From the agenda to a drawn week grid with every block placed. */
  async showWeek(): Promise<number> {
    pick('today');
    await until(() => blocks() === 0);
    await afterNextFrame();
    const start = performance.now();
    pick('week');
    await until(() => blocks() === expected && outsideBlocks() === expectedOutside);
    await afterNextFrame();
    return performance.now() - start;
  },

  /** From the agenda to a drawn month grid. */
  async showMonth(): Promise<number> {
    pick('today');
    await until(() => !container().querySelector('[data-testid="month-grid"]'));
    await afterNextFrame();
    const start = performance.now();
    pick('month');
    await until(() => Boolean(container().querySelector('[data-testid="month-grid"]')));
    await afterNextFrame();
    return performance.now() - start;
  },

  /** In the week view: to the (empty) next week and back to the full one. */
  async nextAndBack(): Promise<number> {
    const start = performance.now();
    button('Next').click();
    await until(() => blocks() === 0);
    await afterNextFrame();
    button('Previous').click();
    await until(() => blocks() === expected && outsideBlocks() === expectedOutside);
    await afterNextFrame();
    return performance.now() - start;
  },

  /** In the month view: to the next month and back. */
  async monthNextAndBack(): Promise<number> {
    const heading = () => container().querySelector('[data-testid="schedule-heading"]')?.textContent;
    const before = heading();
    const start = performance.now();
    button('Next').click();
    await until(() => heading() !== before);
    await afterNextFrame();
    button('Previous').click();
    await until(() => heading() === before);
    await afterNextFrame();
    return performance.now() - start;
  },

  recordFrames,
};

(window as unknown as { __bench: typeof bench }).__bench = bench;
