import { describe, expect, it } from 'vitest';
import { RESOURCE_CATALOGUE, type ResourceCategory } from '../../core/lib/resources';
import { matchResources, MAX_RESOURCE_PICKS, resourceText, resourceTrigger } from './resourceInsert.logic';

describe('resource trigger', () => {
  // The caret is where "|" stands.
  it.each<[string, string, { start: number; query: string } | null]>([
    ['alone at the start', '/resource|', { start: 0, query: '' }],
    ['with a query', '/resource crisis line|', { start: 0, query: 'crisis line' }],
    ['after a blank', 'Discussed supports. /resource 988|', { start: 20, query: '988' }],
    ['after a line break', 'Plan:\n/resource housing|', { start: 6, query: 'housing' }],
    ['a trailing blank keeps it open', '/resource crisis |', { start: 0, query: 'crisis' }],
    ['not inside a word', 'see a/resource|', null],
    ['not a longer word', '/resources|', null],
    ['not across a line break', '/resource\ncrisis|', null],
    ['not before the word is complete', '/resour|', null],
  ])('%s', (_name, typed, expected) => {
    const caret = typed.indexOf('|');
    const found = resourceTrigger(typed.replace('|', ''), caret);
    expect(found && { start: found.start, query: found.query }).toEqual(expected);
    if (found) expect(found.end).toBe(caret);
  });

  it('does not open over a selection', () => {
    expect(resourceTrigger('/resource', 9, 3)).toBeNull();
  });
});

describe('matching resources', () => {
  it('needs every word somewhere in the name, type, source or category', () => {
    expect(matchResources('crisis line').map((pick) => pick.title)).toContain('988 Suicide & Crisis Lifeline');
    // The lifeline says "crisis" but nowhere "text": only the text line has both words.
    expect(matchResources('crisis text').map((pick) => pick.title)).toEqual(['Crisis Text Line (text HOME to 741741)']);
  });

  it('finds by category and by source, ignoring case', () => {
    expect(matchResources('LOS ANGELES hotlines').map((pick) => pick.key)).toEqual(['resource:la-dmh', 'resource:la-child-protection']);
    expect(matchResources('samhsa').map((pick) => pick.key)).toEqual(['resource:samhsa-helpline', 'resource:findtreatment']);
    expect(matchResources('no such thing')).toEqual([]);
  });

  it('shows at most thirty', () => {
    const many: ResourceCategory[] = [
      {
        id: 'x',
        name: 'Many',
        items: Array.from({ length: 45 }, (_, i) => ({ id: `r${i}`, name: `Resource ${i}`, type: 'Directory', source: 'S', url: '' })),
      },
    ];
    expect(matchResources('', many)).toHaveLength(MAX_RESOURCE_PICKS);
    expect(matchResources('', RESOURCE_CATALOGUE).length).toBeGreaterThan(20);
  });
});

describe('the inserted text', () => {
  it.each([
    [
      { name: '988 Lifeline', source: 'SAMHSA', url: 'https://988lifeline.org/' },
      'Resource shared: 988 Lifeline (SAMHSA), https://988lifeline.org/ ',
    ],
    [{ name: 'Local group', source: '', url: 'https://example.org/' }, 'Resource shared: Local group, https://example.org/ '],
    [{ name: 'Clinic leaflet', source: 'Front desk', url: '' }, 'Resource shared: Clinic leaflet (Front desk) '],
  ])('names what is known of %o', (resource, text) => {
    expect(resourceText(resource)).toBe(text);
  });

  it('is what a pick inserts', () => {
    const [first] = matchResources('988');
    expect(first?.body).toBe('Resource shared: 988 Suicide & Crisis Lifeline (988 Lifeline), https://988lifeline.org/ ');
  });
});
