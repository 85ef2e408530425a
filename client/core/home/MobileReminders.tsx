import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { useAlerts } from '../frame/alerts';
import { isInAppPath } from '../lib/links';
import { getMobileShell, isNativeMobile } from '../mobile/shell';
import { announceNewAlerts, scheduleDayReminders } from './reminders';

/** The phone frame's local reminders; nothing of it runs outside the mobile shell. */
export function MobileReminders() {
  const { therapist } = useAuth();
  const navigate = useNavigate();
  const native = isNativeMobile();
  const therapistId = therapist?.id ?? null;
  const [granted, setGranted] = useState(false);

  useEffect(() => {
    const shell = getMobileShell();
    const notifications = shell?.localNotifications;
    if (!native || !shell || !notifications || therapistId === null) return undefined;
    let live = true;
    const off = notifications.onTapped((extra) => {
      if (isInAppPath(extra.route)) void navigate(extra.route);
    });
    void (async () => {
      try {
        if (!(await notifications.requestPermission())) return;
        if (shell.platform() === 'android') {
          await notifications.createChannel?.({
            id: 'nuvo',
            name: 'Nuvo',
            description: 'Session reminders, alerts, and daily check-ins',
            importance: 4,
          });
        }
        if (live) setGranted(true);
      } catch {
        // Without permission nothing is scheduled.
      }
    })();
    return () => {
      live = false;
      off();
    };
  }, [native, therapistId, navigate]);

  useEffect(() => {
    const shell = getMobileShell();
    if (!granted || !shell) return;
    void scheduleDayReminders(shell, therapist).catch(() => {});
  }, [granted, therapist]);

  const { query } = useAlerts(granted);
  const { data, dataUpdatedAt } = query;
  useEffect(() => {
    const shell = getMobileShell();
    if (!granted || !shell || !data) return;
    void announceNewAlerts(shell, data).catch(() => {});
  }, [granted, data, dataUpdatedAt]);

  return null;
}
