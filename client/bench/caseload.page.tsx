// The page the caseload benchmark drives in Chromium: the real caseload page over a stubbed
// service, and a plain HTML table of the same rows as the baseline.
import { createRoot, type Root } from 'react-dom/client';
import { MemoryRouter } from 'react-router';
import { AppProviders } from '../core/AppProviders';
import { createQueryClient } from '../core/lib/queryClient';
import { Patients } from '../clinical/patients/Patients';
import type { PatientRow } from '../clinical/patients/types';
import { afterNextFrame, recordFrames } from './frames';

const FIRST = ['Maya', 'Jordan', 'Elena', 'Marcus', 'Priya', 'Noah', 'Aisha', 'Daniel', 'Sofia', 'Kenji', 'Grace', 'Luis'];
const LAST = ['Brooks', 'Kim', 'Alvarez', 'Washington', 'Shah', 'Fischer', 'Okafor', 'Levin', 'Rossi', 'Tanaka', 'Murphy'];
const MEASURES = [{ type: 'phq9', score: 12, trend: 'down' }, { type: 'gad7', score: 8, trend: 'up' }, null];

function makeRows(count: number): PatientRow[] {
  const day = 86_400_000;
  return Array.from({ length: count }, (_, i) => ({
    id: i + 1,
    client_id: `CLT-${String(i + 1).padStart(4, '0')}`,
    display_name: `${FIRST[i % FIRST.length]} ${LAST[(i * 7) % LAST.length]} ${i}`,
    client_type: i % 20 === 0 ? 'couple' : 'individual',
    status: 'active',
    session_count: i % 6 === 0 ? 0 : (i % 17) + 1,
    last_session_date: i % 6 === 0 ? null : new Date(Date.UTC(2025, 0, 1) + (i % 300) * day).toISOString().slice(0, 10),
    updated_at: new Date(Date.UTC(2025, 0, 1) + (i % 97) * day).toISOString(),
    presenting_concerns: 'Worry and low mood',
    risk_screening: i % 11 === 0 ? 'elevated' : 'none',
    open_forms_count: i % 9 === 0 ? 1 : 0,
    latest_measure: MEASURES[i % MEASURES.length],
  }));
}

const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

let payload = '';
let parsed: PatientRow[] = [];
let arrivedAt = 0;
let root: Root | null = null;

window.fetch = async (input: RequestInfo | URL) => {
  const url = new URL(String(input), location.href);
  const search = (url.searchParams.get('search') ?? '').toLowerCase();
  // The stand-in service's own work is kept small, so the frames measure the page.
  const text = search ? JSON.stringify(parsed.filter((r) => String(r.display_name).toLowerCase().includes(search))) : payload;
  arrivedAt = performance.now();
  return new Response(text, { status: 200, headers: { 'Content-Type': 'application/json' } });
};

const bench = {
  prepare(count: number) {
    parsed = makeRows(count);
    payload = JSON.stringify(parsed);
  },

  async staticTable(): Promise<number> {
    const host = document.getElementById('static') as HTMLElement;
    host.innerHTML = '';
    await afterNextFrame();
    const start = performance.now();
    const rows = JSON.parse(payload) as PatientRow[];
    const body = rows
      .map(
        (r) =>
          `<tr><td><input type="checkbox"></td><td><a href="/patients/${r.id}">${escapeHtml(String(r.display_name))}</a><br><small>${escapeHtml(String(r.client_id))}</small></td>` +
          `<td>${r.session_count ? 'Active' : 'New'}</td><td>${r.latest_measure ? escapeHtml(`${r.latest_measure.type} ${r.latest_measure.score}`) : '—'}</td>` +
          `<td>${r.session_count ?? 0}</td><td>${escapeHtml(r.last_session_date ?? 'No sessions')}</td><td><button>⋯</button></td></tr>`,
      )
      .join('');
    host.innerHTML = `<table><thead><tr><th></th><th>Client</th><th>Status</th><th>Latest measure</th><th>Sessions</th><th>Last session</th><th></th></tr></thead><tbody>${body}</tbody></table>`;
    void host.offsetHeight;
    await afterNextFrame();
    const elapsed = performance.now() - start;
    host.innerHTML = '';
    return elapsed;
  },

  async caseloadPage(): Promise<number> {
    root?.unmount();
    document.getElementById('static')!.innerHTML = '';
    const container = document.getElementById('root') as HTMLElement;
    await afterNextFrame();
    arrivedAt = 0;
    root = createRoot(container);
    root.render(
      <AppProviders queryClient={createQueryClient()}>
        <MemoryRouter initialEntries={['/patients']}>
          <Patients />
        </MemoryRouter>
      </AppProviders>,
    );
    while (!container.querySelector('[data-testid="patient-row"]')) {
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
    await afterNextFrame();
    return performance.now() - arrivedAt;
  },

  recordFrames,
};

(window as unknown as { __bench: typeof bench }).__bench = bench;
