// The page the sessions benchmark drives in Chromium: the chart's Sessions tab over 300 sessions
// against a plain HTML list of the same rows, and the note editor holding a 5,000-word note with
// ghost text, the stash and the risk scan all running over a stubbed service.
import type { ReactElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { MemoryRouter, Route, Routes } from 'react-router';
import { AppProviders } from '../core/AppProviders';
import { AuthContext } from '../core/auth/AuthProvider';
import { createQueryClient } from '../core/lib/queryClient';
import { SessionsTab } from '../clinical/sessions/SessionsTab';
import { DesktopNote } from '../clinical/sessions/DesktopNote';
import type { SessionRecord } from '../clinical/sessions/types';
import type { PatientRecord } from '../clinical/patients/types';
import { afterNextFrame, recordFrames } from './frames';

const WORDS = 'client reported better sleep this week and used the breathing plan twice before work meetings while mood stayed low'.split(
  ' ',
);
const FORMATS = ['SOAP', 'BIRP', 'DAP', 'GIRP', 'INTAKE'];
const patient: PatientRecord = { id: 1, client_id: 'CLT-0001', display_name: 'Maya Brooks', client_type: 'individual' };

function makeSessions(count: number): SessionRecord[] {
  const day = 86_400_000;
  return Array.from({ length: count }, (_, i) => ({
    id: count - i,
    patient_id: 1,
    session_date: new Date(Date.UTC(2026, 0, 1) - i * 7 * day).toISOString().slice(0, 10),
    note_format: FORMATS[i % FORMATS.length],
    subjective: `Week ${i}: ${WORDS.join(' ')}`,
    objective: 'Alert, oriented, engaged.',
    assessment: 'Gradual improvement; coping skills used more often.',
    plan: 'Continue weekly sessions.',
    ai_feedback: i % 3 === 0 ? 'Themes: avoidance is decreasing.' : null,
    treatment_plan: i % 4 === 0 ? 'Goals: sleep and mood.' : null,
    signed_at: i > 2 ? '2026-01-01T18:00:00Z' : null,
  }));
}

const longNote = Array.from({ length: 5000 }, (_, i) => WORDS[i % WORDS.length]).join(' ');
const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
const json = (body: unknown) => new Response(JSON.stringify(body), { status: 200, headers: { 'Content-Type': 'application/json' } });

let sessions: SessionRecord[] = [];
let root: Root | null = null;
const calls = { autocomplete: 0, riskScan: 0 };

window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  const url = new URL(String(input), location.href);
  const path = url.pathname.replace(/^\/api/, '');
  if (path === '/ai/autocomplete') {
    calls.autocomplete += 1;
    return json({ suggestion: ' and slept well' });
  }
  if (path === '/ai/risk-scan') {
    calls.riskScan += 1;
    const text = String(JSON.parse(String(init?.body ?? '{}')).text ?? '');
    return json({
      risks: text.includes('hopeless') ? [{ id: 'h', label: 'Hopelessness', nudge: 'Ask directly.', snippet: 'hopeless' }] : [],
    });
  }
  if (path === '/patients/1') return json(patient);
  if (path === '/patients/1/sessions/7')
    return json({
      id: 7,
      patient_id: 1,
      note_format: 'SOAP',
      session_date: '2026-01-05',
      subjective: longNote,
      signed_at: null,
      cosign_status: 'none',
    });
  if (path.startsWith('/assessments')) return json([]);
  return json({});
};

const therapist = { id: 1, email: 'bench@example.test', full_name: 'Bench Clinician', credential_type: 'licensed' };
const auth = { therapist, isLoading: false, login: () => {}, logout: async () => {}, refreshTherapist: async () => {} };

function mount(element: ReactElement) {
  root?.unmount();
  document.getElementById('static')!.innerHTML = '';
  const container = document.getElementById('root') as HTMLElement;
  root = createRoot(container);
  root.render(
    <AppProviders queryClient={createQueryClient()}>
      <AuthContext.Provider value={auth}>{element}</AuthContext.Provider>
    </AppProviders>,
  );
  return container;
}

const bench = {
  prepare(count: number) {
    sessions = makeSessions(count);
  },

  async staticList(): Promise<number> {
    const host = document.getElementById('static') as HTMLElement;
    host.innerHTML = '';
    await afterNextFrame();
    const start = performance.now();
    const rows = sessions
      .map(
        (s, i) =>
          `<li><a href="#">#${sessions.length - i} ${escapeHtml(String(s.session_date))} <b>${escapeHtml(String(s.note_format))}</b></a><br><small>${escapeHtml(String(s.assessment))}</small></li>`,
      )
      .join('');
    const first = sessions[0]!;
    host.innerHTML = `<ul>${rows}</ul><article><h3>${escapeHtml(String(first.session_date))}</h3><p>${escapeHtml(String(first.subjective))}</p></article>`;
    void host.offsetHeight;
    await afterNextFrame();
    const elapsed = performance.now() - start;
    host.innerHTML = '';
    return elapsed;
  },

  async sessionsTab(): Promise<number> {
    await afterNextFrame();
    const start = performance.now();
    const container = mount(
      <MemoryRouter>
        <SessionsTab patient={patient} sessions={sessions} intelligence={null} />
      </MemoryRouter>,
    );
    while (container.querySelectorAll('.mantine-NavLink-root').length < sessions.length) {
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
    await afterNextFrame();
    return performance.now() - start;
  },

  async openEditor(): Promise<void> {
    const container = mount(
      <MemoryRouter initialEntries={['/patients/1/sessions/7']}>
        <Routes>
          <Route path="/patients/:id/sessions/:sessionId" element={<DesktopNote patientId={1} sessionId={7} />} />
        </Routes>
      </MemoryRouter>,
    );
    while (!(container.querySelector('[data-testid="section-SOAP-subjective"]') as HTMLTextAreaElement | null)?.value) {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    await afterNextFrame();
  },

  /** The baseline for typing: a plain textarea holding the same note, no framework at all. */
  plainTextarea() {
    root?.unmount();
    root = null;
    const host = document.getElementById('static') as HTMLElement;
    host.innerHTML = '<textarea id="plain" rows="18" style="width: 800px"></textarea>';
    (document.getElementById('plain') as HTMLTextAreaElement).value = longNote;
  },

  calls: () => ({ ...calls }),

  recordFrames,
};

(window as unknown as { __bench: typeof bench }).__bench = bench;
