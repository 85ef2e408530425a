// Probes a devservice as someone who knows an account's email (and, for two-step, its password)
// would: how many wrong passwords and wrong second-step codes it hears per minute, and how many
// distinct new sessions twenty copies of one refresh token get when they race.
//
//   npx tsx bench/signInRate.ts [path/to/dist/main.js] [seconds per probe, default 60]
//
// The service is started on a free loopback port with an in-memory database and demo data.
import { spawn } from 'node:child_process';
import path from 'node:path';

const main = path.resolve(process.argv[2] ?? 'dist/main.js');
const seconds = Number(process.argv[3] ?? 60);
const DEMO_PASSWORD = process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD ?? 'nuvo-demo-clinician';
const DESKTOP = { origin: 'nuvo://localhost' };
const MAX_TRIES = 1_000_000;

const child = spawn(process.execPath, [main, '--port', '0', '--db', ':memory:', '--log-level', 'silent'], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
const base = await new Promise<string>((resolve, reject) => {
  let seen = '';
  child.stdout.on('data', (chunk: Buffer) => {
    seen += chunk.toString('utf8');
    const match = /listening on (http:\/\/\S+)/.exec(seen);
    if (match?.[1]) resolve(match[1]);
  });
  child.on('exit', (code) => reject(new Error(`devservice exited (${code}) before listening`)));
});

async function post(url: string, body: object, headers: Record<string, string> = {}) {
  const response = await fetch(base + url, {
    method: 'POST',
    headers: { 'content-type': 'application/json', ...headers },
    body: JSON.stringify(body),
  });
  return { status: response.status, json: (await response.json()) as Record<string, unknown> };
}

/** Runs `attempt` until the time is up; counts the answers by status. */
async function probe(attempt: () => Promise<number>): Promise<Map<number, number>> {
  const counts = new Map<number, number>();
  const end = Date.now() + seconds * 1000;
  for (let i = 0; i < MAX_TRIES && Date.now() < end; i += 1) {
    const status = await attempt();
    counts.set(status, (counts.get(status) ?? 0) + 1);
  }
  return counts;
}

const perMinute = (n: number) => Math.round((n * 60) / seconds);

try {
  const passwords = await probe(
    async () => (await post('/api/auth/login', { email: 'licensed@demo.nuvo.test', password: 'wrong guess' })).status,
  );
  const heard = passwords.get(401) ?? 0;
  console.log(
    `wrong passwords heard: ${heard} in ${seconds} s (${perMinute(heard)}/min), refused unheard (429): ${passwords.get(429) ?? 0}`,
  );

  const firstStep = async () =>
    (await post('/api/auth/login', { email: 'twostep@demo.nuvo.test', password: DEMO_PASSWORD }, DESKTOP)).json
      .mfa_token as string;
  let mfaToken = await firstStep();
  const codes = await probe(async () => {
    const answer = await post('/api/auth/mfa/login-verify', { mfa_token: mfaToken, token_or_backup_code: '000000' });
    // Five wrong codes spend an attempt; the password starts a new one.
    if (answer.status === 401) mfaToken = await firstStep();
    return answer.status;
  });
  const wrongCodes = codes.get(400) ?? 0;
  console.log(
    `wrong second-step codes heard: ${wrongCodes} in ${seconds} s (${perMinute(wrongCodes)}/min), refused unheard (429): ${codes.get(429) ?? 0}`,
  );

  const session = (
    await post('/api/auth/login', { email: 'associate@demo.nuvo.test', password: DEMO_PASSWORD }, DESKTOP)
  ).json;
  const race = await Promise.all(
    Array.from({ length: 20 }, () =>
      post('/api/auth/refresh', {}, { ...DESKTOP, 'x-refresh-token': session.refresh_token as string }),
    ),
  );
  const winners = new Set(race.filter((r) => r.status === 200).map((r) => r.json.refresh_token));
  console.log(
    `20 concurrent refreshes with one token: ${race.filter((r) => r.status === 200).length} answered 200, ${winners.size} distinct new session(s)`,
  );
} finally {
  child.kill('SIGTERM');
}
