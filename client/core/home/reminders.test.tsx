import { waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { MobileShell } from '../mobile/shell';
import { fakeMobileShell, installFakeService, json, withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { sessionScript, THERAPISTS } from '../testing/session';
import { MobileReminders } from './MobileReminders';
import { announceNewAlerts, scheduleDayReminders } from './reminders';

withCleanPlatform();

/** A shell whose preference store is a map and whose scheduler records what it was given. */
function shell(granted = true) {
  const store = new Map<string, string>();
  const schedule = vi.fn(async () => {});
  const fake: Pick<MobileShell, 'preferences' | 'localNotifications'> & { store: Map<string, string>; schedule: typeof schedule } = {
    store,
    schedule,
    preferences: { get: async (key) => store.get(key) ?? null, set: async (key, value) => void store.set(key, value) },
    localNotifications: {
      requestPermission: vi.fn(async () => granted),
      createChannel: vi.fn(async () => {}),
      schedule,
      onTapped: () => () => {},
    },
  };
  return fake;
}

const zone = 'America/New_York';
const lists = () => ({
  'GET /agent/appointments': json({
    appointments: [{ id: 5, scheduled_start: '2026-05-04T14:00:00Z', status: 'scheduled', patient_name: 'Rowan Pike' }],
  }),
  'GET /sessions/unsigned': json({ sessions: [{ id: 1, patient_id: 1 }] }),
  'GET /agent/appointments/unconfirmed': json({ appointments: [{ id: 9 }, { id: 10 }] }),
});

describe('phone reminders', () => {
  it.each([
    ['associate', '3 items to close out — notes, outcomes, hours'],
    ['licensed', '1 item to close out — notes, outcomes, hours'],
  ] as const)('the wrap-up counts outcomes only for trainees and associates (%s)', async (role, body) => {
    installFakeService(lists());
    const device = shell();
    // 06:30 in New York: before the brief, the session and the wrap-up.
    const sent = await scheduleDayReminders(device, { ...THERAPISTS[role], preferred_timezone: zone }, new Date('2026-05-04T10:30:00Z'));
    expect(sent.map((r) => r.id)).toEqual([2_000_005, 1001, 1002]);
    expect(sent.find((r) => r.id === 1002)?.body).toBe(body);
    // No client name reaches the lock screen.
    expect(JSON.stringify(sent)).not.toContain('Rowan');
    expect(JSON.parse(device.store.get('nuvo.notif.appt_day') ?? '{}')).toEqual({ day: '2026-05-04', ids: [5] });
  });

  it('schedules nothing twice the same day', async () => {
    installFakeService(lists());
    const device = shell();
    const me = { ...THERAPISTS.trainee, preferred_timezone: zone };
    await scheduleDayReminders(device, me, new Date('2026-05-04T10:30:00Z'));
    expect(await scheduleDayReminders(device, me, new Date('2026-05-04T11:00:00Z'))).toEqual([]);
    expect(device.schedule).toHaveBeenCalledTimes(1);
  });

  it('treats unreadable bookkeeping as none and failed lists as empty', async () => {
    installFakeService({ 'GET /agent/appointments': new Error('offline') });
    const device = shell();
    device.store.set('nuvo.notif.appt_day', '{not json');
    expect(await scheduleDayReminders(device, THERAPISTS.associate, new Date('2026-05-04T10:30:00Z'))).toEqual([]);
  });

  it('records alerts on the first run and announces at most three new ones later', async () => {
    const device = shell();
    const alerts = (ids: number[]) => ids.map((id) => ({ id, title: `Alert about client ${id}`, patient_id: id }));
    expect(await announceNewAlerts(device, alerts([1, 2]))).toEqual([]);
    const later = await announceNewAlerts(device, alerts([1, 2, 3, 4, 5, 6, 7]));
    expect(later.map((r) => r.id)).toEqual([3_000_003, 3_000_004, 3_000_005]);
    expect(later[0]).toMatchObject({ title: 'Nuvo', body: 'You have a new alert' });
    expect(later[0]?.route.startsWith('/m/')).toBe(true);
  });

  it('asks once and schedules nothing when refused', async () => {
    const device = shell(false);
    fakeMobileShell({ preferences: device.preferences, localNotifications: device.localNotifications, platform: () => 'android' });
    const service = installFakeService({ ...sessionScript(THERAPISTS.associate), ...lists() });
    renderInSessions(<MobileReminders />, '/m/today');
    await waitFor(() => expect(device.localNotifications?.requestPermission).toHaveBeenCalledTimes(1));
    expect(device.localNotifications?.createChannel).not.toHaveBeenCalled();
    expect(service.callsTo('GET', '/agent/appointments')).toHaveLength(0);
    expect(device.schedule).not.toHaveBeenCalled();
  });
});
