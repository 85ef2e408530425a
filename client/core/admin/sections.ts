import { phrase } from '../i18n';

/** The administrator console's sections, in the order its sidebar lists them. */
export const ADMIN_SECTIONS: [string, string][] = [
  [phrase('Overview'), '/admin'],
  [phrase('Accounts'), '/admin/accounts'],
  [phrase('Usage'), '/admin/usage'],
  [phrase('Growth'), '/admin/growth'],
  [phrase('Support'), '/admin/support'],
  [phrase('Credentials'), '/admin/credentials'],
  [phrase('Security'), '/admin/security'],
  [phrase('Billing'), '/admin/billing'],
  [phrase('Audit'), '/admin/audit'],
  [phrase('Announcements'), '/admin/announcements'],
];
