import { afterEach, expect, test, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { renderInSessions } from '../../core/testing/render';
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
  await screen.findByText('The draft is ready. Reviewing it here is not available yet.', undefined, { timeout: 5000 });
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
