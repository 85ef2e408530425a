import { afterEach, expect, test, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { renderInSessions } from '../../core/testing/render';
import { scrubIdentifiers } from '../deidentify';
import { ChartImport } from './ChartImport';

const intake = 'Client name: Maria Gonzalez\nDOB: 04/02/1961. Cell 555-123-4567, maria.g@example.org.\nReports low mood since May.';

afterEach(() => vi.unstubAllGlobals());

// Each renders the whole session frame; a loaded machine needs more than the default 5 s.
vi.setConfig({ testTimeout: 20_000 });

test('scrubbed: the preview, its count, and the very same text sent; nothing raw kept anywhere', async () => {
  const calls: { url: string; body: string }[] = [];
  const log = vi.spyOn(console, 'log');
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input instanceof Request ? input.url : input);
      calls.push({ url, body: typeof init?.body === 'string' ? init.body : '' });
      if (url.includes('/ai/intake-paste')) return Response.json({ fields: {} });
      return Response.json({ error: 'Not signed in' }, { status: 401 });
    }),
  );
  renderInSessions(<ChartImport />);

  fireEvent.change(screen.getByLabelText('Pasted text'), { target: { value: intake } });
  const preview = await screen.findByTestId('scrub-preview');
  expect(preview.textContent).toBe('Client name: [NAME]\n[DATE-OF-BIRTH]. Cell [PHONE], [EMAIL].\nReports low mood since May.');
  expect(screen.getByText('Preview after scrubbing - 4 identifiers removed. This is what Nuvo receives:')).toBeVisible();
  expect(await screen.findByText('basic scrub active', undefined, { timeout: 5000 })).toBeVisible();
  expect(screen.getByText('Suggested chart name: M.G.')).toBeVisible();

  fireEvent.click(screen.getByRole('button', { name: 'Build chart with Nuvo' }));
  await screen.findByText('Review the chart draft', undefined, { timeout: 5000 });
  const sent = calls.find((call) => call.url.includes('/ai/intake-paste'));
  expect(JSON.parse(sent?.body ?? '{}')).toEqual({ text: preview.textContent, sourceName: 'pasted from EHR' });

  const everywhere = [
    ...calls.map((call) => call.url),
    ...calls.filter((call) => call !== sent).map((call) => call.body),
    window.location.href,
    JSON.stringify({ ...localStorage }),
    JSON.stringify({ ...sessionStorage }),
    JSON.stringify(log.mock.calls),
  ].join('\n');
  for (const raw of ['Gonzalez', '555-123-4567', 'maria.g@example.org', '1961']) expect(everywhere).not.toContain(raw);
});

// Every person, place and number invented.
const REALISTIC =
  'Maria Gonzalez, 41, was referred by Providence St. Vincent Medical Center. Pt. ID: GZ-4471/b. She lives with her husband Jorge in Portland OR and works as a process engineer at Intel. Gonzalez reports low mood. Safety plan started. PHQ-9 of 17.';
const LEAKS = ['Gonzalez', 'Maria', 'Jorge', 'Portland', 'Intel', 'Providence', 'Vincent', 'GZ-4471'];
const CLINICAL = ['Safety plan started.', 'PHQ-9 of 17.', 'reports low mood'];

test('a realistic intake: the preview names the passes that ran, and no name, place or employer is sent', async () => {
  const calls: { url: string; body: string }[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input instanceof Request ? input.url : input);
      calls.push({ url, body: typeof init?.body === 'string' ? init.body : '' });
      if (url.includes('/ai/intake-paste')) return Response.json({ fields: {} });
      return Response.json({ error: 'Not signed in' }, { status: 401 });
    }),
  );
  renderInSessions(<ChartImport />);
  fireEvent.change(screen.getByLabelText('Pasted text'), { target: { value: REALISTIC } });
  expect(
    await screen.findByText('Passes run: pattern rules, then the name, place and organization finder.', undefined, { timeout: 5000 }),
  ).toBeVisible();
  expect(screen.queryByText(/ML pass/)).toBeNull();

  fireEvent.click(screen.getByRole('button', { name: 'Build chart with Nuvo' }));
  await screen.findByText('Review the chart draft', undefined, { timeout: 5000 });
  const sent = String(JSON.parse(calls.find((call) => call.url.includes('/ai/intake-paste'))?.body ?? '{}').text);
  for (const leak of LEAKS) expect(sent).not.toContain(leak);
  for (const phrase of CLINICAL) expect(sent).toContain(phrase);
});

test('exact mode sends the text as typed; a refusal shows the service sentence and keeps the text', async () => {
  const fetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input instanceof Request ? input.url : input);
    if (url.includes('/ai/intake-paste')) {
      expect(JSON.parse(String(init?.body)).text).toBe(intake);
      return Response.json({ error: 'The assistant is busy. Try again in a minute.' }, { status: 503 });
    }
    return Response.json({ error: 'Not signed in' }, { status: 401 });
  });
  vi.stubGlobal('fetch', fetch);
  renderInSessions(<ChartImport />);
  fireEvent.click(screen.getByText('Keep exact'));
  expect(screen.getByText(/Identifiers are kept/)).toBeVisible();
  const area = screen.getByLabelText('Pasted text');
  fireEvent.change(area, { target: { value: 'too short' } });
  expect(screen.getByRole('button', { name: 'Build chart with Nuvo' })).toBeDisabled();
  fireEvent.change(area, { target: { value: intake } });
  expect(screen.queryByTestId('scrub-preview')).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: 'Build chart with Nuvo' }));
  expect(await screen.findByText('The assistant is busy. Try again in a minute.', undefined, { timeout: 5000 })).toBeVisible();
  expect(area).toHaveValue(intake);
  await waitFor(() => expect(fetch).toHaveBeenCalledWith(expect.stringContaining('/ai/intake-paste'), expect.anything()));
});

type Call = { url: string; method: string; body: unknown };

/** A service that answers the import and chart calls the way devservice does. */
function service(routes: Record<string, (body: unknown) => Response>) {
  const calls: Call[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input instanceof Request ? input.url : input);
      const method = init?.method ?? 'GET';
      const body = typeof init?.body === 'string' ? JSON.parse(init.body) : null;
      calls.push({ url, method, body });
      const route = Object.keys(routes).find((key) => {
        const [verb, path] = key.split(' ');
        return verb === method && new URL(url, 'http://x').pathname.endsWith(path ?? '');
      });
      return route ? routes[route]!(body) : Response.json({ error: 'Not signed in' }, { status: 401 });
    }),
  );
  return calls;
}

const draft = {
  fields: { displayName: '[NAME]', medications: 'escitalopram 10 mg', phone: '[PHONE]' },
  draftSections: { presentingConcerns: 'Panic attacks on the bus', clientOverview: 'Referred by the school counsellor.' },
  assessments: [
    {
      instrument: 'GAD-7',
      template_type: 'gad-7',
      total_score: 15,
      max_score: 21,
      severity_label: 'Severe',
      administered_at: '2025-01-14',
      supported: true,
    },
    {
      instrument: 'PHQ-9',
      template_type: 'phq-9',
      total_score: 9,
      max_score: 27,
      severity_label: 'Mild',
      administered_at: null,
      supported: true,
    },
    {
      instrument: 'MoCA',
      template_type: 'moca',
      total_score: 28,
      max_score: null,
      severity_label: null,
      administered_at: null,
      supported: false,
    },
  ],
  extractedText: 'x',
  sourceName: 'pasted from EHR',
};

async function buildDraft() {
  renderInSessions(<ChartImport />);
  fireEvent.change(screen.getByLabelText('Pasted text'), { target: { value: intake } });
  fireEvent.click(screen.getByRole('button', { name: 'Build chart with Nuvo' }));
  await screen.findByText('Review the chart draft', undefined, { timeout: 5000 });
}

test('review: honest blanks, found scores, then a new chart with its dated scores', async () => {
  const calls = service({
    'POST /ai/intake-paste': () => Response.json(draft),
    'POST /patients': () => Response.json({ id: 42, client_id: 'CLT-0042' }),
    'POST /assessments/import': () => Response.json({ imported: 1 }),
  });
  await buildDraft();
  // Scrubbed: the placeholder is never offered as a name; the initials from the raw text are.
  expect(screen.getByLabelText('Chart name')).toHaveValue('M.G.');
  expect(screen.getByLabelText('Presenting concerns')).toHaveValue('Panic attacks on the bus');
  expect(screen.getByText('Risk: Not assessed')).toBeVisible();
  expect(screen.getByLabelText('Diagnoses')).toHaveAttribute('placeholder', 'Not found in the record');
  expect(screen.getByLabelText('Import GAD-7')).toBeChecked();
  expect(screen.getByLabelText('Import MoCA')).toBeDisabled();
  expect(screen.getByText('Add the date it was given to import it')).toBeVisible();
  expect(screen.getByText('15 / 21')).toBeVisible();

  fireEvent.change(screen.getByLabelText('Chart name'), { target: { value: ' ' } });
  fireEvent.click(screen.getByRole('button', { name: 'Create chart' }));
  expect(screen.getByText('Give this chart a name first (initials or a code are fine).')).toBeVisible();
  fireEvent.change(screen.getByLabelText('Chart name'), { target: { value: 'M.G.' } });
  fireEvent.change(screen.getByLabelText('Medications'), { target: { value: 'escitalopram 20 mg' } });
  fireEvent.click(screen.getByRole('button', { name: 'Create chart' }));
  await waitFor(() => expect(screen.getByTestId('location').textContent).toMatch(/^\/(m\/clients|patients)\/42$/));

  const created = calls.find((call) => call.method === 'POST' && call.url.endsWith('/patients'));
  expect(created?.body).toMatchObject({
    display_name: 'M.G.',
    phone: null,
    medications: 'escitalopram 20 mg',
    client_overview: 'Referred by the school counsellor.',
  });
  const scores = calls.find((call) => call.url.endsWith('/assessments/import'));
  expect(scores?.body).toEqual({
    patient_id: 42,
    assessments: [{ template_type: 'gad-7', total_score: 15, administered_at: '2025-01-14', notes: '' }],
  });
});

test('adding to an existing chart: pick a client, see only what is new, untick, and update', async () => {
  const calls = service({
    'POST /ai/intake-paste': () => Response.json(draft),
    'GET /patients': () =>
      Response.json([
        { id: 7, display_name: 'J.R.' },
        { id: 9, display_name: 'Sample Client', is_sample: true },
      ]),
    'GET /patients/7': () =>
      Response.json({ id: 7, display_name: 'J.R.', medications: 'escitalopram 10 mg', presenting_concerns: 'Sleep' }),
    'PUT /patients/7': () => Response.json({ error: 'The service is busy.' }, { status: 503 }),
  });
  await buildDraft();
  fireEvent.click(screen.getByText('Add to existing client'));
  fireEvent.click(screen.getByRole('button', { name: 'Add to chart' }));
  expect(await screen.findByText('Pick which client these documents belong to first.')).toBeVisible();
  fireEvent.click(await screen.findByPlaceholderText('Search your caseload'));
  expect(await screen.findByText('Sample Client (Sample)')).toBeInTheDocument();
  fireEvent.click(screen.getByText('J.R.'));

  // The medications are already on the chart, so only the concerns and the overview are offered.
  await screen.findByText('What will be added to this chart');
  const concerns = await screen.findByRole('checkbox', { name: 'Presenting concerns · add below' });
  expect(screen.queryByRole('checkbox', { name: /Medications/ })).toBeNull();
  fireEvent.click(screen.getByRole('checkbox', { name: 'Client overview · fill in' }));
  expect(concerns).toBeChecked();
  fireEvent.click(screen.getByRole('button', { name: 'Add to chart' }));
  expect(await screen.findByText('The service is busy.')).toBeVisible();
  const put = calls.find((call) => call.method === 'PUT');
  expect(Object.keys(put?.body as object)).toEqual(['presenting_concerns']);
  expect((put?.body as { presenting_concerns: string }).presenting_concerns).toMatch(
    /^Sleep\n\n\[Imported from documents [A-Z][a-z]{2} \d{1,2}, \d{4}\]\nPanic attacks on the bus$/,
  );
  expect(calls.some((call) => call.url.endsWith('/assessments/import'))).toBe(false);
});

test('documents: a file that cannot be read is counted, one that cannot be analysed still goes in raw and scrubbed', async () => {
  const calls = service({
    'POST /ai/intake-analyze': () => Response.json({ error: 'The AI service could not handle this request.' }, { status: 502 }),
    'POST /ai/intake-aggregate': () => Response.json({ fields: {}, draftSections: {}, assessments: [] }),
  });
  renderInSessions(<ChartImport />);
  fireEvent.click(screen.getByText('Upload documents'));
  expect(screen.getByText('No documents chosen yet.')).toBeVisible();
  const picker = document.querySelector('input[type=file]') as HTMLInputElement;
  const raw = 'Client name: Maria Gonzalez\nPhone: 555-123-4567\nGAD-7: 12';
  const note = new File([raw], 'note.txt', { type: 'text/plain' });
  const broken = new File(['not a pdf'], 'scan.pdf', { type: 'application/pdf' });
  fireEvent.change(picker, { target: { files: [broken, note, note] } });
  expect(screen.getAllByText(/^(scan\.pdf|note\.txt)$/)).toHaveLength(2);

  fireEvent.click(screen.getByRole('button', { name: 'Build chart with Nuvo' }));
  await screen.findByText('Review the chart draft', undefined, { timeout: 10_000 });
  expect(screen.getByText('1 document could not be read; the draft is built from the rest.')).toBeVisible();
  expect(screen.getByLabelText('Chart name')).toHaveValue('M.G.');
  const aggregate = calls.find((call) => call.url.endsWith('/ai/intake-aggregate'));
  expect(aggregate?.body).toEqual({ analyses: [], documents: [{ name: 'note.txt', text: scrubIdentifiers(raw).text }] });
  expect(scrubIdentifiers(raw).text).not.toMatch(/Gonzalez|555-123/);
  const analysed = calls.find((call) => call.url.endsWith('/ai/intake-analyze'));
  expect(JSON.stringify(analysed?.body)).not.toMatch(/Gonzalez|555-123/);
});
