import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { Link, Route, Routes } from 'react-router';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { sessionScript } from '../../core/testing/session';
import { renderInSessions } from '../../core/testing/render';
import { overviewSignature } from './chart.logic';
import { PatientDetail } from './PatientDetail';

const SIGNED_IN = {
  ...sessionScript({ id: 1, email: 'lena@example.org', credential_type: 'licensed' }),
  'GET /patients/1/chart-header': json({ risk_level: { level: 'high' }, missing: ['Date of birth'] }),
  'GET /patients/1/case-intelligence': json({ status: { risk_level: 'watch' } }),
  'GET /telehealth/config': json({ enabled: false }),
};
const RECORD = {
  id: 1,
  client_id: 'CLT-001',
  display_name: 'Maya Brooks',
  notes: '',
  diagnoses: 'F41.1 Generalized anxiety',
  presenting_concerns: 'worry',
};
const SESSIONS = [{ id: 3, session_date: '2025-06-01', note_format: 'SOAP', assessment: 'Improving', updated_at: '2025-06-01T18:00:00Z' }];

function stream(...parts: string[]): Response {
  return new Response(parts.map((text) => `data: ${JSON.stringify({ text })}\n\n`).join('') + 'data: [DONE]\n\n', {
    headers: { 'Content-Type': 'text/event-stream' },
  });
}

function renderChart(path: string) {
  return renderInSessions(
    <Routes>
      <Route path="/patients/:id" element={<PatientDetail />} />
    </Routes>,
    path,
  );
}

withCleanPlatform();

describe('chart', () => {
  it('generates, streams and stores the overview once, then shows its first sentence', async () => {
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /patients/1': json(RECORD),
      'GET /patients/1/sessions': json(SESSIONS),
      'POST /ai/client-summary': stream('Maya is ', 'improving. ', 'Sleep is better.'),
      'PUT /patients/1': (call) => json({ ...RECORD, ...(call.body as object) }),
    });
    renderChart('/patients/1');
    expect(await screen.findByText('Maya is improving.')).toBeInTheDocument();
    const put = service.callsTo('PUT', '/patients/1');
    expect(put).toHaveLength(1);
    expect(put[0]?.body).toEqual({
      client_id: 'CLT-001',
      client_overview: 'Maya is improving. Sleep is better.',
      client_overview_signature: overviewSignature(RECORD, SESSIONS),
    });
    expect(service.callsTo('POST', '/ai/client-summary')).toHaveLength(1);
  });

  it('does not retry a failed overview for the same chart content', async () => {
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /patients/1': json({ ...RECORD, client_overview: 'Earlier summary.', client_overview_signature: 'stale' }),
      'GET /patients/1/sessions': json(SESSIONS),
      'POST /ai/client-summary': json({ error: 'Model unavailable.' }, 503),
    });
    renderChart('/patients/1');
    await waitFor(() => expect(service.callsTo('POST', '/ai/client-summary')).toHaveLength(1));
    expect(await screen.findByText('Earlier summary.')).toBeInTheDocument();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(service.callsTo('POST', '/ai/client-summary')).toHaveLength(1);
    expect(service.callsTo('PUT', '/patients/1')).toHaveLength(0);
  });

  it.each([
    ['refused before it starts', json({ error: 'The AI service cannot be reached right now. Try again in a moment.' }, 503)],
    [
      'ended by an error part way',
      () =>
        new Response(
          `data: ${JSON.stringify({ text: 'Maya is ' })}\n\ndata: ${JSON.stringify({ error: 'The AI service cannot be reached right now. Try again in a moment.' })}\n\n`,
          { headers: { 'Content-Type': 'text/event-stream' } },
        ),
    ],
  ])('a failed overview stream (%s) shows the service sentence, not the empty state, and keeps Refresh', async (_, answer) => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients/1': json(RECORD),
      'GET /patients/1/sessions': json(SESSIONS),
      'POST /ai/client-summary': answer,
    });
    renderChart('/patients/1');
    const card = await screen.findByTestId('client-overview');
    expect(await within(card).findByRole('alert')).toHaveTextContent('The AI service cannot be reached right now. Try again in a moment.');
    expect(within(card).queryByText(/Tap Refresh to generate/)).toBeNull();
    expect(within(card).getByRole('button', { name: 'Refresh' })).toBeEnabled();
  });

  it('shows the higher of the two risk readings and the header strings as text', async () => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients/1': json({ ...RECORD, display_name: '<b>Maya</b>' }),
      'GET /patients/1/sessions': json([]),
    });
    renderChart('/patients/1');
    expect(await screen.findByRole('heading', { name: '<b>Maya</b>' })).toBeInTheDocument();
    const chips = await screen.findByTestId('chart-chips');
    await waitFor(() => expect(within(chips).getByText('High')).toBeInTheDocument());
    expect(screen.getByText('Date of birth')).toBeInTheDocument();
  });

  it.each([
    ['answered', json({ next_appointment: null, portal_linked: false }), 'None scheduled'],
    ['failed', json({ error: 'Something went wrong.' }, 500), null],
  ])('with the header %s, the next session reads %s', async (_case, answer, shown) => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients/1/chart-header': answer,
      'GET /patients/1': json(RECORD),
      'GET /patients/1/sessions': json([]),
    });
    renderChart('/patients/1');
    const chips = await screen.findByTestId('chart-chips');
    if (shown) expect(await within(chips).findByText(shown)).toBeInTheDocument();
    else {
      await waitFor(() => expect(within(chips).getByText('Watch')).toBeInTheDocument());
      expect(within(chips).queryByText('Next session')).toBeNull();
      expect(within(chips).queryByText('None scheduled')).toBeNull();
    }
  });

  it.each([
    ['/patients/1?tab=sessions', 'Sessions'],
    ['/patients/1?tab=timeline', 'Overview'],
    ['/patients/1?focus=letters&tab=plan', 'Letters'],
  ])('%s opens the %s tab', async (path, tab) => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients/1': json(RECORD),
      'GET /patients/1/sessions': json([]),
      'GET /ai/letters/templates': json({ templates: [] }),
    });
    renderChart(path);
    expect(await screen.findByRole('tab', { name: tab })).toHaveAttribute('aria-selected', 'true');
    expect(screen.queryByRole('tab', { name: 'Supervision' })).toBeNull();
  });

  it('follows a link to another tab while the chart is open', async () => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients/1': json(RECORD),
      'GET /patients/1/sessions': json([]),
      'GET /ai/letters/templates': json({ templates: [] }),
    });
    renderInSessions(
      <Routes>
        <Route
          path="/patients/:id"
          element={
            <>
              <Link to="/patients/1?tab=letters">to letters</Link>
              <PatientDetail />
            </>
          }
        />
      </Routes>,
      '/patients/1?tab=sessions',
    );
    expect(await screen.findByRole('tab', { name: 'Sessions' })).toHaveAttribute('aria-selected', 'true');
    fireEvent.click(screen.getByRole('link', { name: 'to letters' }));
    await waitFor(() => expect(screen.getByRole('tab', { name: 'Letters' })).toHaveAttribute('aria-selected', 'true'), {
      timeout: 3000,
    });
  });

  it.each([
    ['a missing chart', '/patients/1', json({ error: 'Client not found.' }, 404)],
    ['a record carrying an error', '/patients/1', json({ error: 'Nope' })],
    ['an id that is not a number', '/patients/abc', json(RECORD)],
  ])('shows "Client not found." for %s', async (_label, path, answer) => {
    installFakeService({ ...SIGNED_IN, 'GET /patients/1': answer, 'GET /patients/1/sessions': json([]) });
    renderChart(path);
    expect(await screen.findByText('Client not found.')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Back to Clients' })).toHaveAttribute('href', '/patients');
  });
});

describe('video on the chart', () => {
  it("shows telehealth's strip where video is on: it texts the client a link and opens the chart's call", async () => {
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /telehealth/config': json({ enabled: true }),
      'GET /patients/1': json(RECORD),
      'GET /patients/1/sessions': json([]),
      'POST /telehealth/guest-invite': json({ join_url: 'https://video.example.org/j/1', sms: { status: 'sent' } }),
    });
    renderChart('/patients/1');
    fireEvent.click(await screen.findByRole('button', { name: 'Text video link' }));
    expect(await screen.findByText('Video link texted to the client.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/telehealth/guest-invite').map((call) => call.body)).toEqual([{ patient_id: 1 }]);
    fireEvent.click(screen.getByRole('button', { name: 'Start video' }));
    expect(await screen.findByRole('heading', { name: 'Video call' })).toBeInTheDocument();
  });

  it('shows no strip where video is off', async () => {
    const service = installFakeService({ ...SIGNED_IN, 'GET /patients/1': json(RECORD), 'GET /patients/1/sessions': json([]) });
    renderChart('/patients/1');
    expect(await screen.findByText('Maya Brooks')).toBeInTheDocument();
    await waitFor(() => expect(service.callsTo('GET', '/telehealth/config')).toHaveLength(1));
    expect(screen.queryByRole('button', { name: 'Text video link' })).toBeNull();
  });
});

describe('hostile service text in the chart header', () => {
  it('shows names, codes and labels as isolates without direction controls, so the age keeps its order', async () => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients/1/chart-header': json({ missing: ['Consent\u202E'], flags: [{ id: 1, label: 'Flag\u202Eyrros' }] }),
      'GET /patients/1': json({ ...RECORD, display_name: 'Ann\u202Egnp.exe\u202C', client_id: 'C-9\u202E', age: 40, gender: 'F\u202E' }),
      'GET /patients/1/sessions': json([]),
    });
    renderChart('/patients/1');
    const heading = await screen.findByRole('heading', { level: 1 });
    const name = heading.querySelector('bdi');
    expect(name?.textContent).toBe('Anngnp.exe');
    expect(name?.getAttribute('dir')).toBe('auto');
    expect(screen.getByText('\u2068C-9\u2069 · 40 · \u2068F\u2069', { exact: false })).toBeInTheDocument();
    for (const shown of ['Consent', 'Flagyrros']) expect(screen.getByText(shown).tagName).toBe('BDI');
    // No override from the service survives anywhere in what is shown.
    expect(document.body.textContent).not.toMatch(/[\u202A-\u202E\u2066\u2067]/);
  });
});
