import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { transform } from 'lightningcss';
import { describe, expect, it } from 'vitest';

// The production build lowers light-dark() for older engines into variables that only a literal
// color-scheme declaration defines; without one each surface colour is invalid and draws transparent.
describe('the shared surface colours after the build', () => {
  const built = transform({
    filename: 'global.css',
    code: readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'global.css')),
    minify: true,
    targets: { safari: 14 << 16 },
  }).code.toString();

  it.each([
    ['light', '--lightningcss-light:initial;--lightningcss-dark: ;'],
    ['dark', '--lightningcss-light: ;--lightningcss-dark:initial;'],
  ])('are defined in the %s look', (scheme, variables) => {
    expect(built).toContain(`:root[data-mantine-color-scheme=${scheme}]{${variables}`);
  });
});
