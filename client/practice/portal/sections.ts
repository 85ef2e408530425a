import { phrase } from '../../core/i18n';

export type BadgeKey = 'messages' | 'documents' | 'appointmentRequests';

/** The portal's pages, in the order its menu lists them. */
export const PORTAL_SECTIONS: { label: string; path: string; badge?: BadgeKey }[] = [
  { label: phrase('Home'), path: '/client/home' },
  { label: phrase('Messages'), path: '/client/messages', badge: 'messages' },
  { label: phrase('Check-ins'), path: '/client/assessments' },
  { label: phrase('Practice'), path: '/client/homework' },
  { label: phrase('Documents'), path: '/client/documents', badge: 'documents' },
  { label: phrase('Appointments'), path: '/client/appointments', badge: 'appointmentRequests' },
  { label: phrase('Billing'), path: '/client/billing' },
  { label: phrase('Safety'), path: '/client/resources' },
  { label: phrase('Settings'), path: '/client/settings' },
];
