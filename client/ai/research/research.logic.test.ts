import { describe, expect, it } from 'vitest';
import { briefDate, newsAge, sourceColors } from './research.logic';

describe('briefs and news', () => {
  it.each(['Pacific/Kiritimati', 'America/Los_Angeles', 'Pacific/Pago_Pago'])('a brief dated 2026-03-01 shows that day in %s', (zone) => {
    expect(briefDate({ local_date: '2026-03-01', created_at: '2026-03-02T06:00:00Z' }, zone)).toBe('Mar 1, 2026');
  });

  it("without a calendar day, the instant's day in the clinician's zone (Los Angeles by default)", () => {
    expect(briefDate({ created_at: '2026-03-02T06:00:00Z' }, null)).toBe('Mar 1, 2026');
    expect(briefDate({ created_at: '2026-03-02T06:00:00Z' }, 'Europe/Paris')).toBe('Mar 2, 2026');
  });

  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    [59, 'Just now'],
    [61, '1h ago'],
    [25 * 60, '1d ago'],
    [73 * 60, '3d ago'],
  ])('an article fetched %i minutes ago reads %s', (minutes, text) => {
    expect(newsAge(new Date(now - minutes * 60_000).toISOString(), now)).toBe(text);
  });

  it('colours sources in order of first appearance, repeating after five', () => {
    const colors = sourceColors(['A', 'B', 'A', 'C', 'D', 'E', 'F'].map((source, id) => ({ id, source })));
    expect([...colors.values()]).toEqual(['violet', 'yellow', 'teal', 'blue', 'pink', 'violet']);
  });
});
