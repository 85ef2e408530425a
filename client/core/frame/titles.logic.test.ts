import { describe, expect, it } from 'vitest';
import { areaTitle, pageHead } from './titles.logic';

describe('page titles', () => {
  it.each([
    ['/', 'Nuvo'],
    ['/pricing', 'Pricing · Nuvo'],
    ['/patients/12', 'Clients · Nuvo'],
    ['/m/clients/12/session/new', 'Clients · Nuvo'],
    ['/t/hours', 'Hours · Nuvo'],
    ['/a/exam-prep', 'Exam Prep · Nuvo'],
    ['/practice-admin/team', 'Practice Admin · Nuvo'],
    ['/unknown', 'Nuvo'],
  ])('%s → %s', (path, title) => {
    expect(pageHead(path).title).toBe(title);
  });

  it('public pages carry a description; workspace pages do not', () => {
    expect(pageHead('/for-practices').description).toMatch(/group practice/);
    expect(pageHead('/schedule').description).toBeUndefined();
    expect(areaTitle('/m')).toBeNull();
  });
});
