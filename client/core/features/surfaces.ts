import type { AssistantSurface } from './manifest';

/** The page the assistant falls back to when no feature claims the path. */
export const DEFAULT_SURFACE: AssistantSurface = { surface: 'nuvo', label: 'Nuvo', paths: [] };

const escape = (text: string) => text.replace(/[.+?^${}()|[\]\\]/g, '\\$&');

/** How well a pattern fits a path: 0 not at all; a whole path beats a start, a start beats "contains". */
export function patternScore(pattern: string, pathname: string): number {
  const contains = pattern.startsWith('*');
  const prefix = !contains && pattern.endsWith('*');
  const body = pattern.slice(contains ? 1 : 0, prefix || (contains && pattern.endsWith('*')) ? -1 : undefined);
  const source = escape(body).replace(/#/g, '\\d+');
  if (contains) return new RegExp(source).test(pathname) ? 1 : 0;
  if (prefix) return new RegExp(`^${source}`).test(pathname) ? 2 + body.length / 10000 : 0;
  return new RegExp(`^${source}$`).test(pathname) ? 3 : 0;
}

/** The surface a path belongs to: the most specific pattern of any feature, else "nuvo". */
export function surfaceOf(surfaces: readonly AssistantSurface[], pathname: string): AssistantSurface {
  let best = DEFAULT_SURFACE;
  let bestScore = 0;
  for (const surface of surfaces) {
    for (const pattern of surface.paths) {
      const score = patternScore(pattern, pathname);
      if (score > bestScore) {
        best = surface;
        bestScore = score;
      }
    }
  }
  return best;
}
