import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { expect, type Page } from '@playwright/test';

export const DEMO_PASSWORD = process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD || 'nuvo-demo-clinician';
export const DEMO_TOTP_SECRET = process.env.NUVO_DEV_DEMO_TOTP_SECRET || 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP';

interface OutboxMessage {
  to: string;
  subject: string;
  link?: string;
  created_at: string;
}

function outboxMessages(): OutboxMessage[] {
  const dir = process.env.NUVO_E2E_OUTBOX;
  if (!dir) throw new Error('NUVO_E2E_OUTBOX is not set; run through the Playwright config.');
  return readdirSync(dir)
    .filter((name) => name.endsWith('.json'))
    .sort()
    .map((name) => JSON.parse(readFileSync(path.join(dir, name), 'utf8')) as OutboxMessage);
}

/** The path (with query) of the newest emailed link to an address with that subject. */
export async function emailedLink(to: string, subject: string): Promise<string> {
  let link: string | undefined;
  await expect
    .poll(() => {
      link = outboxMessages()
        .filter((m) => m.to === to.toLowerCase() && m.subject === subject)
        .at(-1)?.link;
      return link;
    })
    .toBeTruthy();
  const url = new URL(link as string);
  return url.pathname + url.search;
}

export function uniqueEmail(label: string): string {
  return `${label}-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.org`;
}

export async function signIn(page: Page, email: string, password = DEMO_PASSWORD): Promise<void> {
  await page.goto('/login');
  await page.getByRole('textbox', { name: 'Email', exact: true }).fill(email);
  await page.getByRole('textbox', { name: 'Password', exact: true }).fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

export async function expectSignedInAs(page: Page, name: string): Promise<void> {
  await expect(page.getByRole('heading', { level: 1, name })).toBeVisible();
}
