import type { Db } from '../db.js';
import { clinicianToday, clinicianZone, dayBounds } from '../shared/clinicianDay.js';
import { contactRows, roiStanding } from './contacts.js';
import { listFlags } from './flags.js';

import type { ChartEvent } from '../shared/chartRecords.js';

export type { ChartEvent };

/** Flags raised and resolved, releases granted and run out, for the chart timeline. */
export function events(db: Db, patientId: number): ChartEvent[] {
  const therapistId = db.prepare('SELECT therapist_id FROM patients WHERE id = ?').pluck().get(patientId) as
    number | undefined;
  if (therapistId === undefined) return [];
  const today = clinicianToday(db, therapistId);
  // A release starts and ends on a calendar day: the timeline places it at that day's first moment.
  const zone = clinicianZone(db, therapistId);
  const dayStart = (day: string) => dayBounds(day, zone).start;
  const list: ChartEvent[] = [];
  for (const flag of listFlags(db, patientId)) {
    list.push({
      id: `flag-${flag.id}`,
      source: 'flag',
      title: `Flag: ${flag.label}`,
      action: 'flag_added',
      detail: flag.note,
      severity: flag.tone === 'rose' ? 'warn' : 'info',
      actor: 'clinician',
      createdAt: flag.created_at,
    });
    if (flag.resolved_at)
      list.push({
        id: `flag-${flag.id}-resolved`,
        source: 'flag',
        title: `Flag resolved: ${flag.label}`,
        action: 'flag_resolved',
        detail: '',
        severity: 'success',
        actor: 'clinician',
        createdAt: flag.resolved_at,
      });
  }
  for (const contact of contactRows(db, patientId)) {
    if (contact.roi_granted_on)
      list.push({
        id: `roi-${contact.id}-granted`,
        source: 'release',
        title: `Release of information granted: ${contact.name}`,
        action: 'roi_granted',
        detail: contact.roi_expires_on ? `Through ${contact.roi_expires_on}` : '',
        severity: 'info',
        actor: 'clinician',
        createdAt: dayStart(contact.roi_granted_on),
      });
    if (contact.roi_expires_on && roiStanding(contact, today) === 'expired')
      list.push({
        id: `roi-${contact.id}-expired`,
        source: 'release',
        title: `Release of information expired: ${contact.name}`,
        action: 'roi_expired',
        detail: '',
        severity: 'warn',
        actor: 'nuvo',
        createdAt: dayStart(contact.roi_expires_on),
      });
  }
  return list;
}
