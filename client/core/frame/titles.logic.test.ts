import { describe, expect, it } from 'vitest';
import { testRegistry } from '../testing/render';
import { areaTitle, pageHead } from './titles.logic';

const titles = () => testRegistry().titles;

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
    expect(pageHead(path, titles()).title).toBe(title);
  });

  it('public pages carry a description; workspace pages do not', () => {
    expect(pageHead('/for-practices', titles()).description).toMatch(/group practice/);
    expect(pageHead('/schedule', titles()).description).toBeUndefined();
    expect(areaTitle('/m', titles())).toBeNull();
  });
});
