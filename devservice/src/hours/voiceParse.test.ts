import { describe, expect, it } from 'vitest';
import type { Category } from './store.js';
import type { Site } from './sites.js';
import { parseVoiceEntry } from './voiceParse.js';

const category = (id: number, name: string, bucket: Category['bucket'], sort_order = id): Category => ({
  id,
  name,
  bucket,
  goal_hours: null,
  goal_type: null,
  rollup: false,
  sort_order,
});

describe('a spoken entry', () => {
  const categories = [
    category(1, 'Direct client contact', 'direct'),
    category(2, 'Relational', 'relational'),
    category(3, 'Live or video supervision', 'live_supervision'),
    category(4, 'Trainings & CEs', 'training'),
    category(5, 'Case consultation', 'case_supervision'),
  ];
  // 2026-03-18 is a Wednesday.
  it.each([
    ['Two hours of couples therapy yesterday', '2026-03-17', 2, 2],
    ['one and a half hours individual session today', '2026-03-18', 1.5, 1],
    ['an hour and a half of supervision on Monday', '2026-03-16', 1.5, 3],
    ['45 minutes client session', '2026-03-18', 0.75, 1],
    ['half an hour workshop on Wednesday', '2026-03-11', 0.5, 4],
    ['3 hrs training 2026-03-01', '2026-03-01', 3, 4],
    ['2 hours training 2026-02-30', '2026-03-18', 2, 4],
    ['did some stuff', '2026-03-18', null, null],
    ['30 hours of therapy', '2026-03-18', null, 1],
    ['two hours of group supervision today', '2026-03-18', 2, 5],
    ['one hour of group therapy today', '2026-03-18', 1, 2],
  ])('%j', (text, date, hours, suggested) => {
    expect(parseVoiceEntry(text, categories, '2026-03-18')).toEqual({
      entry_date: date,
      hours,
      suggested_category_id: suggested,
      suggested_site_id: null,
      title: text,
    });
  });

  it('prefers a category named in the sentence over the bucket its words suggest', () => {
    const named = [...categories, category(9, 'Intake assessments', 'direct', 9)];
    expect(parseVoiceEntry('one hour intake assessments', named, '2026-03-18').suggested_category_id).toBe(9);
  });
});

describe('a spoken entry naming its site', () => {
  const sites: Site[] = [
    { id: 1, name: 'Riverside Clinic', color: 'teal', start_date: null },
    { id: 2, name: 'Riverside Clinic North', color: 'indigo', start_date: null },
  ];
  it.each([
    ['two hours at riverside clinic north yesterday', 2],
    ['one hour individual session at Riverside Clinic.', 1],
    ['one hour at the riverside', null],
  ])('%j', (text, site) => {
    expect(parseVoiceEntry(text, [], '2026-03-18', sites).suggested_site_id).toBe(site);
  });
});
