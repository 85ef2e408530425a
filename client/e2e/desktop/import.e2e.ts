import type { ChildProcess } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test } from '@playwright/test';
import { followUpPdf } from '../documents';
import {
  closeWindow,
  desktopBuild,
  sandbox,
  saveScreenshot,
  signInWindow,
  startDriver,
  startService,
  type Sandbox,
  type WebDriver,
} from './support';

/*
 * A document brought in from another record system, in the desktop window: the PDF is read in the
 * page itself (its text layer, with the page that has none named), scrubbed there, and only then
 * drafted by the service.
 */

let service: ChildProcess | undefined;
let driverProcess: ChildProcess | undefined;
let box: Sandbox;
let driver: WebDriver;

test.beforeAll(async () => {
  test.setTimeout(120_000);
  const built = desktopBuild();
  box = sandbox();
  service = await startService(built.port, box.env);
  ({ driver, process: driverProcess } = await startDriver(box.env));
  await driver.start(built.binary);
  await driver.resize(1280, 800);
});

test.afterAll(() => closeWindow({ driver, driverProcess, service, box }));

/** The page's words and the values of its fields, which the words leave out. */
const shown = () =>
  driver.script<string>(
    `arguments[0]([document.body.innerText, ...[...document.querySelectorAll('input, textarea')].map((f) => f.value)].join('\\n'))`,
  );

test('a PDF is read and scrubbed in the window, and its facts and score come back as a chart draft', async () => {
  test.setTimeout(120_000);
  await signInWindow(driver, { email: 'trainee@demo.nuvo.test', home: '/t/dashboard', name: 'Tess Nguyen' });
  const file = path.join(box.dir, 'follow-up.pdf');
  writeFileSync(file, await followUpPdf());

  await driver.navigate('nuvo://localhost/m/paste');
  await driver.click('//label[normalize-space(.)="Upload documents"]', 30_000, 'xpath');
  await driver.type('input[type=file]', file);
  await driver.clickButton('Build chart with Nuvo');

  await expect.poll(shown, { timeout: 60_000 }).toContain('Review the chart draft');
  const draft = await shown();
  expect(draft).toContain('follow-up.pdf: scanned page(s) 2 had no text and were not read.');
  // The date left the page scrubbed; the rest of the line is the letter's own.
  expect(draft).toContain('sertraline 100 mg daily, started [DATE].');
  expect(draft).not.toContain('2025-02-20');
  expect(draft).toContain('GAD-7');
  await saveScreenshot(driver, 'chart-import-pdf-draft');
});
