import { readFile } from 'node:fs/promises';
import { expect, test, type Page } from '@playwright/test';
import { callAsPage, signIn } from './support';

const LICENSED = 'licensed@demo.nuvo.test';

function outsideRequests(page: Page): string[] {
  const outside: string[] = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if ((url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '127.0.0.1' && url.hostname !== 'localhost')
      outside.push(request.url());
  });
  return outside;
}

async function drawRectangle(page: Page) {
  const editor = page.getByTestId('canvas-editor');
  await expect(editor.locator('canvas').first()).toBeVisible();
  // The tool's radio sits under its icon.
  await page.getByTestId('toolbar-rectangle').click({ force: true });
  const box = (await editor.boundingBox()) as { x: number; y: number; width: number; height: number };
  await page.mouse.move(box.x + 200, box.y + 200);
  await page.mouse.down();
  await page.mouse.move(box.x + 360, box.y + 300, { steps: 5 });
  await page.mouse.up();
}

async function exported(page: Page, name: 'Export PNG' | 'Export SVG'): Promise<Buffer> {
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name, exact: true }).click()]);
  return readFile((await download.path()) as string);
}

test('the canvas opens standalone from the catalogue, and for a client keeps a stroke made just before leaving', async ({ page }) => {
  const outside = outsideRequests(page);
  await signIn(page, LICENSED);
  await expect(page).not.toHaveURL(/\/login/);
  const client = await callAsPage<{ client_id: string }>(page, '/api/patients', {
    display_name: 'Wren Calloway',
    client_type: 'individual',
  });

  await page.goto('/apps');
  await page.getByRole('button', { name: 'Clinical Canvas', exact: true }).click();
  await page.getByRole('button', { name: 'Open standalone Clinical Canvas', exact: true }).click();
  await expect(page).toHaveURL(/\/apps\/canvas$/);
  await expect(page.getByText(/^Standalone mode: draw and export freely/)).toBeVisible();
  await expect(page.getByRole('button', { name: 'Save', exact: true })).toBeDisabled();

  await page.goto('/apps');
  await page.getByRole('button', { name: 'Clinical Canvas', exact: true }).click();
  await page.getByRole('textbox', { name: 'Search clients' }).fill(client.client_id);
  await page.getByRole('button', { name: `Wren Calloway ${client.client_id}`, exact: true }).click();
  await page.getByRole('button', { name: 'Open Clinical Canvas', exact: true }).click();
  await expect(page).toHaveURL(/\/patients\/\d+\/canvas$/);
  const canvasUrl = page.url();

  await drawRectangle(page);
  await expect(page.getByText('1 elements')).toBeVisible();
  // Away well inside the autosave's 1.5 s: leaving sends the save at once. The walk waits for it
  // to land before opening the page afresh, which would otherwise cut it off (the page would then
  // offer its local copy back instead, which is another path).
  const flushed = page.waitForResponse((r) => r.request().method() === 'PUT' && /\/canvas$/.test(new URL(r.url()).pathname));
  await page.getByRole('link', { name: 'Wren Calloway', exact: true }).click();
  await expect(page).not.toHaveURL(/canvas$/);
  expect((await flushed).ok()).toBe(true);
  await page.goto(canvasUrl);
  await expect(page.getByText('1 elements')).toBeVisible();
  await expect(page.getByTestId('save-state')).toHaveText('All changes saved');
  await expect(page.getByText('Autosaved')).toBeVisible();

  const png = await exported(page, 'Export PNG');
  expect(png.subarray(1, 4).toString('latin1')).toBe('PNG');
  const svg = (await exported(page, 'Export SVG')).toString('utf8');
  expect(svg).toContain('<svg');
  expect(outside).toEqual([]);
});
