import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { AfterSignSlot, type SignedNote } from '../../clinical/sessions';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import type { HoursCategory } from './types';

withCleanPlatform();

const category = (id: number, bucket: HoursCategory['bucket']): HoursCategory => ({
  id,
  name: bucket,
  bucket,
  goal_hours: null,
  goal_type: null,
  rollup: false,
  sort_order: id,
});
const profile = (categories: HoursCategory[]) => json({ categories, totals: { entry_count: 0 }, recent: [], share_links: [] });
const SIGNED: SignedNote = { clientId: 7, sessionId: 31, date: '2030-05-06', minutes: 50, relational: true };

// The note only names the place; the hours log fills it, so this renders the note's side.
describe('logging a signed note to hours, offered in the note by the hours log', () => {
  it('logs the session to the relational category in one click, under its own source reference', async () => {
    const service = installFakeService({
      'GET /hours/profile': profile([category(1, 'direct'), category(2, 'relational')]),
      'POST /hours/entries': (call) => json({ entry: { id: 90, ...(call.body as object) } }),
    });
    renderInSessions(<AfterSignSlot session={SIGNED} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Log to Hours' }));
    expect(await screen.findByText('✓ Logged to your Hours')).toBeInTheDocument();
    expect(service.callsTo('POST', '/hours/entries').map((call) => call.body)).toEqual([
      {
        entry_date: '2030-05-06',
        category_id: 2,
        hours: 0.83,
        title: 'Auto-logged from signed session',
        source: 'session_auto',
        source_ref: 'session-day-7-2030-05-06',
      },
    ]);
  });

  it('offers nothing while the log has no categories', async () => {
    const service = installFakeService({ 'GET /hours/profile': profile([]) });
    renderInSessions(<AfterSignSlot session={SIGNED} />);
    await expect.poll(() => service.callsTo('GET', '/hours/profile').length).toBe(1);
    expect(screen.queryByTestId('log-session-to-hours')).toBeNull();
  });

  it("shows the service's sentence when the entry is refused, and the offer stays", async () => {
    installFakeService({
      'GET /hours/profile': profile([category(1, 'direct')]),
      'POST /hours/entries': json({ error: 'This date is locked by a submitted log.' }, 409),
    });
    renderInSessions(<AfterSignSlot session={SIGNED} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Log to Hours' }));
    expect(await screen.findByText('This date is locked by a submitted log.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Log to Hours' })).toBeInTheDocument();
  });
});
