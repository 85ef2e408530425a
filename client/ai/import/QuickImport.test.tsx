import { afterEach, expect, test, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { renderInSessions } from '../../core/testing/render';
import { QuickImport } from './QuickImport';

vi.setConfig({ testTimeout: 20_000 });
afterEach(() => vi.unstubAllGlobals());

const intake =
  'Client name: Maria Gonzalez\nCell 555-123-4567.\nPresenting problem: panic attacks on the bus since September.\nLives with her mother.';

type Call = { url: string; method: string; body: unknown; file?: File };

/** The import and chart calls as devservice answers them; uploads are kept as the file sent. */
function service(routes: Record<string, () => Response>) {
  const calls: Call[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input instanceof Request ? input.url : input);
      const method = init?.method ?? 'GET';
      const form = init?.body instanceof FormData ? init.body : null;
      calls.push({
        url,
        method,
        body: typeof init?.body === 'string' ? JSON.parse(init.body) : null,
        file: (form?.get('file') as File | null) ?? undefined,
      });
      const route = Object.keys(routes).find((key) => {
        const [verb, path] = key.split(' ');
        return verb === method && new URL(url, 'http://x').pathname.endsWith(path ?? '');
      });
      return route ? routes[route]!() : Response.json({ error: 'Not signed in' }, { status: 401 });
    }),
  );
  return calls;
}

function choose(file: File) {
  renderInSessions(<QuickImport />, '/m/workspace');
  const input = document.querySelector('input[type=file]') as HTMLInputElement;
  fireEvent.change(input, { target: { files: [file] } });
}

test('scrubbed: the previewed text is exactly what is uploaded, and the chart is made at once', async () => {
  const calls = service({
    'POST /ai/intake-import': () =>
      Response.json({ fields: { displayName: '[NAME]', phone: '[PHONE]' }, draftSections: { presentingConcerns: 'Panic attacks.' } }),
    'POST /patients': () => Response.json({ id: 42 }),
  });
  choose(new File([intake], 'Maria Gonzalez intake.txt', { type: 'text/plain' }));
  const preview = await screen.findByTestId('quick-preview');
  expect(preview.textContent).not.toMatch(/Maria|Gonzalez|555-123/);
  expect(await screen.findByText(/identifiers removed/)).toBeInTheDocument();

  fireEvent.click(screen.getByRole('button', { name: 'Import and create chart' }));
  await waitFor(() => expect(screen.getByTestId('location').textContent).toBe('/m/clients/42'));
  const upload = calls.find((call) => call.url.endsWith('/ai/intake-import'))!;
  expect(await upload.file!.text()).toBe(preview.textContent);
  expect(upload.file!.name).not.toMatch(/Maria|Gonzalez/);
  const created = calls.find((call) => call.method === 'POST' && call.url.endsWith('/patients'))!;
  expect(created.body).toMatchObject({ display_name: 'M.G.', phone: null, presenting_concerns: 'Panic attacks.' });
});

test('a refusal keeps the file to try again; a chart that cannot be made says so and can be retried', async () => {
  let refuse = true;
  let chartFails = true;
  const calls = service({
    'POST /ai/intake-import': () =>
      refuse
        ? Response.json({ message: 'The assistant is busy. Try again in a minute.' }, { status: 503 })
        : Response.json({ fields: { firstName: 'Maria', lastName: 'Gonzalez' } }),
    'POST /patients': () => (chartFails ? Response.json({ error: 'Busy' }, { status: 503 }) : Response.json({ id: 7 })),
  });
  choose(new File([intake], 'intake.txt', { type: 'text/plain' }));
  fireEvent.click(await screen.findByText('Keep exact'));
  expect(screen.getByTestId('quick-preview').textContent).toBe(intake);
  fireEvent.click(screen.getByRole('button', { name: 'Import and create chart' }));
  expect(await screen.findByText('The assistant is busy. Try again in a minute.')).toBeVisible();

  refuse = false;
  fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
  expect(await screen.findByText('Intake was read, but the client chart could not be created.')).toBeVisible();
  chartFails = false;
  fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
  await waitFor(() => expect(screen.getByTestId('location').textContent).toBe('/m/clients/7'));
  // The file was read by the service once more, the chart attempted twice from the same answer.
  expect(calls.filter((call) => call.url.endsWith('/ai/intake-import'))).toHaveLength(2);
  expect(calls.filter((call) => call.url.endsWith('/patients')).map((call) => call.body)).toEqual([
    expect.objectContaining({ display_name: 'Maria Gonzalez' }),
    expect.objectContaining({ display_name: 'Maria Gonzalez' }),
  ]);
});

test.each([
  ['a recording goes to the transcribing call as it is', new File(['RIFF'], 'session.m4a'), '/ai/audio-import', 'Recordings go to Nuvo'],
  [
    'a photo goes to the reading call as it is',
    new File(['jpeg'], 'page.jpg', { type: 'image/jpeg' }),
    '/ai/intake-import',
    'Photos go to Nuvo',
  ],
])('%s, and an answer naming no chart opens the client list', async (_, file, url, warning) => {
  const calls = service({ [`POST ${url}`]: () => Response.json({ fields: {} }) });
  choose(file);
  expect(await screen.findByText(new RegExp(warning))).toBeInTheDocument();
  fireEvent.click(screen.getByRole('button', { name: 'Import and create chart' }));
  await waitFor(() => expect(screen.getByTestId('location').textContent).toBe('/m/clients'));
  const sent = calls.find((call) => call.url.endsWith(url))?.file;
  expect([sent?.name, await sent?.text()]).toEqual([file.name, await file.text()]);
});

test('a photo the service cannot read can be typed instead, and then goes scrubbed like any document', async () => {
  const calls = service({
    'POST /ai/intake-import': () => Response.json({ error: 'Nuvo cannot read text from photos here yet.' }, { status: 422 }),
  });
  choose(new File(['jpeg'], 'page.jpg', { type: 'image/jpeg' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Import and create chart' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Type what it says' }));
  const area = screen.getByLabelText('What page.jpg says');
  fireEvent.change(area, { target: { value: 'too short' } });
  expect(screen.getByRole('button', { name: 'Continue' })).toBeDisabled();
  fireEvent.change(area, { target: { value: intake } });
  fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
  const preview = await screen.findByTestId('quick-preview');
  expect(preview.textContent).not.toMatch(/Maria|555-123/);
  fireEvent.click(screen.getByRole('button', { name: 'Import and create chart' }));
  await waitFor(() => expect(calls.filter((call) => call.url.endsWith('/ai/intake-import'))).toHaveLength(2));
  const typed = calls.at(-1)!.file!;
  expect([typed.type, await typed.text()]).toEqual(['text/plain', preview.textContent]);
});
