import { readFile } from 'node:fs/promises';
import { expect, test, type Page } from '@playwright/test';
import { callAsPage, signIn } from './support';

const LICENSED = 'licensed@demo.nuvo.test';

/** Every address the page asked for outside this machine. */
function outsideRequests(page: Page): string[] {
  const outside: string[] = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if ((url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '127.0.0.1' && url.hostname !== 'localhost')
      outside.push(request.url());
  });
  return outside;
}

async function exported(page: Page, format: 'SVG' | 'PNG'): Promise<Buffer> {
  await page.getByRole('button', { name: 'Export', exact: true }).click();
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('menuitem', { name: format, exact: true }).click()]);
  return readFile((await download.path()) as string);
}

test('draw a three-generation family map, save it, reload and see it, export it', async ({ page }) => {
  const outside = outsideRequests(page);
  await signIn(page, LICENSED);
  await expect(page).not.toHaveURL(/\/login/);
  const { id } = await callAsPage<{ id: number }>(page, '/api/patients', { display_name: 'Robin Vale', client_type: 'individual' });
  await page.goto(`/patients/${id}/genogram`);
  await expect(page.getByRole('heading', { name: 'Family Map' })).toBeVisible();
  const people = page.locator('svg [data-person]');
  await expect(people).toHaveCount(0);

  // Parents with a child, then the father's parents above him: three generations.
  await page.getByRole('button', { name: 'Add parent couple with child', exact: true }).click();
  await page.getByRole('textbox', { name: 'Name', exact: true }).fill('Robin');
  await people.first().click();
  await page.getByRole('textbox', { name: 'Name', exact: true }).fill('Sam');
  await page.getByRole('button', { name: 'Add parents', exact: true }).click();
  await expect(people).toHaveCount(5);
  await page.getByRole('button', { name: 'Arrange automatically', exact: true }).click();
  const rows = new Set(await people.evaluateAll((nodes) => nodes.map((n) => n.getAttribute('transform')?.split(' ')[1])));
  expect(rows.size).toBe(3);

  await page.getByRole('button', { name: 'Save map', exact: true }).click();
  await expect(page.getByText('Family map saved.')).toBeVisible();
  await page.reload();
  await expect(people).toHaveCount(5);
  await expect(page.locator('svg').getByText('Robin', { exact: true })).toBeVisible();
  await expect(page.locator('svg').getByText('Sam', { exact: true })).toBeVisible();
  await expect(page.getByText('Saved family map')).toBeVisible();

  const svg = (await exported(page, 'SVG')).toString('utf8');
  expect(svg).toMatch(/^<\?xml/);
  expect(svg).toContain('>Robin</text>');
  const png = await exported(page, 'PNG');
  expect(png.subarray(1, 4).toString('latin1')).toBe('PNG');
  expect(outside).toEqual([]);
});
