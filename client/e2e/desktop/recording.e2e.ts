import type { ChildProcess } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { expect, test } from '@playwright/test';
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
 * Recording in the desktop window: the window must grant its own pages the microphone (WebKit's
 * stand-in device here, a virtual display has no sound card), and a recording must come out in a
 * format the speech service reads even where the engine's recorder can encode none.
 */

const WORDS = 'Two hours of couples therapy yesterday';

let service: ChildProcess | undefined;
let driverProcess: ChildProcess | undefined;
let speech: Server;
let box: Sandbox;
let driver: WebDriver;
/** What reached the speech service: each upload's type, file name and audio part. */
const heard: { type: string; name: string; audio: Buffer }[] = [];

/**
 * A recording of at least `seconds` in a format the speech service reads. The window's engine encodes
 * none itself, so its recordings are MP3 made from the samples: whole frames, and at 32 kbit/s (4 kB a
 * second) a header alone, or a recorder that gave nothing, would be smaller.
 */
function expectSound(upload: { type: string; name: string; audio: Buffer }, seconds: number) {
  expect(upload.type).toMatch(/^audio\/(webm|mp4|mpeg)$/);
  if (upload.type !== 'audio/mpeg') return;
  expect(upload.name).toBe('recording.mp3');
  expect([upload.audio[0], upload.audio[1]! & 0xe0]).toEqual([0xff, 0xe0]);
  expect(upload.audio.length).toBeGreaterThan(seconds * 4000);
}

test.beforeAll(async () => {
  test.setTimeout(120_000);
  speech = createServer((request, response) => {
    const parts: Buffer[] = [];
    request.on('data', (part: Buffer) => parts.push(part));
    request.on('end', () => {
      const body = Buffer.concat(parts);
      const boundary = /boundary=(?:"([^"]+)"|([^;]+))/.exec(request.headers['content-type'] ?? '');
      const text = body.toString('latin1');
      const head = /filename="([^"]*)"\r\nContent-Type: (audio\/[\w.+-]+)\r\n\r\n/i.exec(text);
      const start = head ? head.index + head[0].length : 0;
      const end = head && boundary ? text.indexOf(`\r\n--${boundary[1] ?? boundary[2]}`, start) : start;
      heard.push({ type: head?.[2] ?? '', name: head?.[1] ?? '', audio: body.subarray(start, Math.max(start, end)) });
      response.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify({ text: WORDS }));
    });
  });
  await new Promise<void>((resolve) => speech.listen(0, '127.0.0.1', resolve));
  const built = desktopBuild();
  box = sandbox();
  const speechEndpoint = `http://127.0.0.1:${(speech.address() as AddressInfo).port}`;
  service = await startService(built.port, { ...box.env, NUVO_DEV_SPEECH_ENDPOINT: speechEndpoint });
  ({ driver, process: driverProcess } = await startDriver(box.env));
  await driver.start(built.binary);
  await driver.resize(1280, 800);
});

test.afterAll(async () => {
  await closeWindow({ driver, driverProcess, service, box });
  await new Promise((resolve) => speech?.close(resolve));
});

test('a voice log recorded in the desktop window reaches the speech service and opens as a proposed entry', async () => {
  test.setTimeout(120_000);
  await signInWindow(driver, { email: 'trainee@demo.nuvo.test', home: '/t/dashboard', name: 'Tess Nguyen' });
  await driver.navigate('nuvo://localhost/t/hours');
  await driver.clickButton('Voice log', 30_000);
  await driver.clickButton('Start recording');
  const dialogText = () => driver.script<string>('arguments[0](document.querySelector("[role=dialog]")?.textContent ?? "")');
  await expect.poll(dialogText, { timeout: 15_000 }).toMatch(/Recording 0:0[2-9]/);
  await driver.clickButton('Stop and review');

  // The proposal opens in the log form, filled from what the speech service heard.
  const fields = () => driver.script<string[]>('arguments[0]([...document.querySelectorAll("[role=dialog] input")].map((i) => i.value))');
  await expect.poll(fields, { timeout: 30_000 }).toContain(WORDS);
  // The voice dialog hands over to the log form: only the form is left open to confirm.
  const titles = () =>
    driver.script<string[]>('arguments[0]([...document.querySelectorAll(".mantine-Modal-title")].map((t) => t.textContent))');
  await expect.poll(titles, { timeout: 10_000 }).toEqual(['Log hours']);
  await saveScreenshot(driver, 'trainee-voice-log-heard');
  expect(heard).toHaveLength(1);
  expectSound(heard[0]!, 2);
});

test('a live session recorded in the Workspace of the desktop window is transcribed into the session notes', async () => {
  test.setTimeout(120_000);
  await signInWindow(driver, { email: 'licensed@demo.nuvo.test', home: '/dashboard', name: 'Lena Ortiz' });
  await driver.navigate('nuvo://localhost/workspace');
  await driver.click('//*[normalize-space(.)="Live session"]', 30_000, 'xpath');
  await driver.clickButton('Start recording');
  // The window has no screen to share a call from: the recording goes on with the microphone alone.
  const elapsed = () => driver.script<string>('arguments[0](document.querySelector("[data-testid=elapsed]")?.textContent ?? "")');
  await expect.poll(elapsed, { timeout: 20_000 }).toMatch(/^0:0[3-9]$/);
  await driver.clickButton('Stop & transcribe');
  const notes = () => driver.script<string[]>('arguments[0]([...document.querySelectorAll("textarea")].map((t) => t.value))');
  await expect.poll(notes, { timeout: 30_000 }).toContainEqual(expect.stringContaining(WORDS));
  await saveScreenshot(driver, 'workspace-live-session-transcribed');
  expectSound(heard.at(-1)!, 3);
});
