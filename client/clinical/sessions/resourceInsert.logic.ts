import { translate } from '../../core/i18n';
import { RESOURCE_CATALOGUE, type Resource, type ResourceCategory } from '../../core/lib/resources';
import type { PhraseTrigger, PickerItem } from './smartPhrases.logic';

export const MAX_RESOURCE_PICKS = 30;

// "/resource" at the start or after a blank, then optionally a query on the same line.
// "/resources" and "a/resource" are ordinary words and open nothing.
const TRIGGER = /(^|\s)\/resource(?:[ \t]+([^\n]*))?$/u;

export function resourceTrigger(text: string, caret: number, selectionEnd: number = caret): PhraseTrigger | null {
  if (caret !== selectionEnd) return null;
  const match = TRIGGER.exec(text.slice(0, caret));
  if (!match) return null;
  return { start: match.index + (match[1] ?? '').length, end: caret, query: (match[2] ?? '').trim() };
}

/** What a pick writes into the note, followed by a blank so typing can go on. */
export function resourceText(resource: Pick<Resource, 'name' | 'source' | 'url'>): string {
  const label = resource.name + (resource.source ? ` (${resource.source})` : '') + (resource.url ? `, ${resource.url}` : '');
  return `${translate('Resource shared: {resource}', { resource: label })} `;
}

/**
 * Resources in which every typed word appears in the name, type, source or category, in either
 * the shown language or English (so a word from the English catalogue still finds it), at most 30.
 */
export function matchResources(query: string, catalogue: readonly ResourceCategory[] = RESOURCE_CATALOGUE): PickerItem[] {
  const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
  const picks: PickerItem[] = [];
  for (const category of catalogue) {
    for (const resource of category.items) {
      const type = translate(resource.type);
      const group = translate(category.name);
      const haystack = [resource.name, resource.type, type, resource.source, category.name, group].join(' ').toLowerCase();
      if (!terms.every((term) => haystack.includes(term))) continue;
      picks.push({
        key: `resource:${resource.id}`,
        title: resource.name,
        detail: [type, resource.source, group].filter(Boolean).join(' · '),
        body: resourceText(resource),
      });
      if (picks.length === MAX_RESOURCE_PICKS) return picks;
    }
  }
  return picks;
}
