import { phrase } from '../../core/i18n';

/** The portal's pages, in the order its menu lists them; `ready` marks the ones built so far. */
export const PORTAL_SECTIONS: { label: string; path: string; ready: boolean }[] = [
  { label: phrase('Home'), path: '/client/home', ready: true },
  { label: phrase('Messages'), path: '/client/messages', ready: false },
  { label: phrase('Check-ins'), path: '/client/assessments', ready: true },
  { label: phrase('Homework'), path: '/client/homework', ready: false },
  { label: phrase('Documents'), path: '/client/documents', ready: false },
  { label: phrase('Appointments'), path: '/client/appointments', ready: false },
  { label: phrase('Billing'), path: '/client/billing', ready: false },
  { label: phrase('Receipts'), path: '/client/receipts', ready: false },
  { label: phrase('Resources'), path: '/client/resources', ready: false },
  { label: phrase('Settings'), path: '/client/settings', ready: true },
  { label: phrase('Security'), path: '/client/security', ready: false },
  { label: phrase('Activity'), path: '/client/activity', ready: false },
];
