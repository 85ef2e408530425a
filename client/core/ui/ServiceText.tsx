import { plainDirection } from '../lib/bidi';

/**
 * Text that came from the service (a name, a code, a title), rendered as an isolate: its own
 * direction is taken from its content, and nothing in it can reorder the text around it.
 * For strings that end in attributes or translated sentences, use `isolate()` from core/lib/bidi.
 */
export function ServiceText({ children }: { children: string | number | null | undefined }) {
  if (children === null || children === undefined || children === '') return null;
  return <bdi dir="auto">{plainDirection(String(children))}</bdi>;
}
