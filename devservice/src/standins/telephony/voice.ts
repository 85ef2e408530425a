import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const MAX_SPOKEN = 1000;

/**
 * Speaks a caller's words into a WAV with espeak-ng, in a folder of its own that is removed at
 * once: recordings are made for each run, never kept in the repository. The text goes to the
 * program as one argument, never through a shell. Null when the synthesizer is not installed,
 * so a call then carries its transcription only.
 */
export function speak(text: string, voice = 'en-us'): Buffer | null {
  const dir = mkdtempSync(join(tmpdir(), 'nuvo-telephony-'));
  try {
    const file = join(dir, 'voicemail.wav');
    execFileSync('espeak-ng', ['-v', voice, '-s', '150', '-w', file, '--', text.slice(0, MAX_SPOKEN)], {
      stdio: 'ignore',
      timeout: 15_000,
    });
    return readFileSync(file);
  } catch {
    return null;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
