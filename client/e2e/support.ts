import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createServer, type AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, type APIRequestContext, type Page } from '@playwright/test';

/** A browser names its page's origin on every write; the service refuses cookie writes without one. */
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

/**
 * A call made with a request context's session: a read, or a write when `data` is given. Access
 * tokens live a few seconds in this run and only a page's own requests refresh them, so a call the
 * test makes itself may come after the token ran out: it refreshes the session as the client
 * would and calls again (a refused call changed nothing).
 */
async function sendWithRefresh(request: APIRequestContext, origin: string, path: string, data?: object) {
  const headers = { origin };
  const call = () => (data === undefined ? request.get(path) : request.post(path, { headers, data }));
  const response = await call();
  if (response.status() !== 401) return response;
  await request.post('/api/auth/refresh', { headers });
  return call();
}

/** The service's answer to a call made with the page's session (see `sendWithRefresh`). */
export async function callAsPage<T>(page: Page, path: string, data?: object): Promise<T> {
  const response = await sendWithRefresh(page.request, new URL(page.url()).origin, path, data);
  expect(response.ok(), await response.text()).toBe(true);
  return (await response.json()) as T;
}

/** The workspace frame names whoever is signed in. */
export async function expectSignedInAs(page: Page, name: string): Promise<void> {
  await expect(page.getByTestId('signed-in-name')).toHaveText(name);
}

/** Signs out and waits for the sign-in page, so the next navigation cannot cut the sign-out's own short. */
export async function signOut(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Account' }).click();
  await page.getByRole('menuitem', { name: 'Sign out' }).click();
  await expect(page).toHaveURL(/\/login$/);
}

/**
 * A verified clinician of its own (licensed unless told otherwise), for tests that change an
 * account: the demo accounts are shared by every test of the run. Unless told otherwise it has
 * accepted the current legal documents, as every demo account has, so the acceptance gate stays
 * out of the way, and it has done the assistant's first interview.
 */
export async function newVerifiedClinician(
  request: APIRequestContext,
  first: string,
  last: string,
  password: string,
  {
    acceptLegal = true,
    credential = 'licensed',
    interviewDone = acceptLegal,
  }: { acceptLegal?: boolean; credential?: 'licensed' | 'associate' | 'trainee'; interviewDone?: boolean } = {},
): Promise<string> {
  const email = uniqueEmail(first.toLowerCase());
  const registered = await request.post('/api/auth/register', {
    data: {
      first_name: first,
      last_name: last,
      email,
      password,
      credential_type: credential,
      credential_number: credential === 'trainee' ? '' : 'LMFT 1',
    },
  });
  expect(registered.ok()).toBe(true);
  // Writes name the origin of the service the context talks to (a test may run its own).
  const SAME_ORIGIN = { origin: new URL(registered.url()).origin };
  const token = new URL(await emailedLink(email, 'Verify your Nuvo email'), 'http://x').searchParams.get('token');
  const verified = await request.post('/api/auth/verify-email', { data: { token } });
  expect(verified.ok()).toBe(true);
  // The verification signed this request context in (cookies), so it can act for the account.
  const send = async (path: string, data?: object) => {
    const response = await sendWithRefresh(request, SAME_ORIGIN.origin, path, data);
    expect(response.ok(), await response.text()).toBe(true);
    return response;
  };
  if (acceptLegal) {
    const current = (await (await send('/api/legal/current')).json()) as {
      documents: { kind: string; version: string }[];
      needs: string[];
    };
    for (const doc of current.documents.filter((d) => current.needs.includes(d.kind))) {
      await send('/api/legal/accept', { doc_kind: doc.kind, doc_version: doc.version });
    }
  }
  if (interviewDone) {
    // The assistant opens with its first-run interview otherwise, over whatever the test clicks.
    await send('/api/onboarding/soul', { response: 'Prefers short, plain notes.' });
  }
  await request.post('/api/auth/logout', { headers: SAME_ORIGIN });
  return email;
}

/** A couple's chart with its two partners' linked charts, made as the signed-in clinician; its id. */
export async function newCoupleCase(page: Page): Promise<number> {
  const created = await callAsPage<{ case: { id: number } }>(page, '/api/patients/unit-case', {
    display_name: 'Alvarez-Kim couple',
    client_type: 'couple',
    members: [
      { display_name: 'Sofia Alvarez', relationship_type: 'Partner' },
      { display_name: 'Daniel Kim', relationship_type: 'Partner' },
    ],
  });
  return created.case.id;
}

/**
 * A service of the test's own beside the run's shared one (demo data, in memory), for tests that
 * need it started differently: `args` are added to its command line, e.g. another client build.
 */
export async function startOwnService(args: string[]): Promise<{ baseURL: string; stop: () => void }> {
  const port = await new Promise<number>((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address() as AddressInfo;
      probe.close(() => resolve(free));
    });
  });
  const here = path.dirname(fileURLToPath(import.meta.url));
  const service = spawn(
    process.execPath,
    [
      path.resolve(here, '..', '..', 'devservice', 'dist', 'main.js'),
      ...['--host', '127.0.0.1', '--port', String(port), '--db', ':memory:', '--demo'],
      ...['--outbox', process.env.NUVO_E2E_OUTBOX ?? tmpdir(), '--log-level', 'warn'],
      ...args,
    ],
    { stdio: 'ignore' },
  );
  const baseURL = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; tries += 1) {
    const up = await fetch(`${baseURL}/api/health`).then(
      (r) => r.ok,
      () => false,
    );
    if (up) break;
    if (tries > 150) throw new Error(`the test's own service did not start on ${baseURL}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return { baseURL, stop: () => service.kill() };
}
