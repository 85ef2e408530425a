import type { Area } from './area.js';

/**
 * Every area, one line each. Seeders run in this order (accounts before the caseload before the
 * alerts that name its charts); migrations run in version order whatever the line order.
 */
export const areas: readonly Area[] = (
  await Promise.all([
    import('./health/area.js'),
    import('./auth/area.js'),
    import('./desktopLogin/area.js'),
    import('./push/area.js'),
    import('./settings/area.js'),
    import('./legal/area.js'),
    import('./patients/area.js'),
    import('./caseload/area.js'),
    import('./sessions/area.js'),
    import('./letters/area.js'),
    import('./imports/area.js'),
    import('./telehealth/area.js'),
    import('./alerts/area.js'),
    import('./schedule/area.js'),
    import('./idempotency.js'),
    import('./hours/area.js'),
    import('./assessments/area.js'),
    import('./plans/area.js'),
    import('./chartlog/area.js'),
    import('./portal/area.js'),
    import('./records/area.js'),
    import('./documents/area.js'),
    import('./consents/area.js'),
    import('./outcomes/area.js'),
    import('./scribe/area.js'),
    import('./risk/area.js'),
    import('./agent/area.js'),
    import('./dashboard/area.js'),
    import('./chartimport/area.js'),
    import('./outreach/area.js'),
    import('./proposals/area.js'),
    import('./preferences/area.js'),
    import('./practice/area.js'),
    import('./frontdesk/area.js'),
    import('./standins/area.js'),
    import('./billing/area.js'),
    import('./claims/area.js'),
    import('./finances/area.js'),
    import('./supervision/area.js'),
    import('./jobs/area.js'),
    import('./consult/area.js'),
    import('./research/area.js'),
    import('./demo/area.js'),
  ])
).map((module) => module.area);
