import { rmSync } from 'node:fs';

/** The outbox folder of the run holds one-time links; it goes with the run. */
export default function teardown(): void {
  const outbox = process.env.NUVO_E2E_OUTBOX;
  if (outbox) rmSync(outbox, { recursive: true, force: true });
}
