import { phrase } from '../../core/i18n';
import { IconBook, IconBuildingStore, IconCertificate, IconInbox, IconShieldCheck } from '@tabler/icons-react';
import { page, unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { licensedOnly, mLicensedOnly, mNotForTrainees, mobileTo, notForTrainees } from '../../core/routes/wraps';

/** The front desk: inbox, contacts, compliance and credentialing. */
export const frontDeskFeature: FeatureManifest = {
  name: 'frontdesk',
  assistant: [
    {
      surface: 'inbox',
      label: phrase('Inbox'),
      paths: ['/inbox'],
      starters: [
        { label: phrase('Triage unread'), prompt: 'Triage my unread messages: what is urgent, what can wait, and what needs a reply.' },
        { label: phrase('Draft replies'), prompt: 'Draft replies to my unread messages and ask me before sending any.' },
        { label: phrase('Create tasks'), prompt: 'Turn my unread messages into follow-up tasks, and ask me before creating them.' },
      ],
    },
    {
      surface: 'contacts',
      label: phrase('Contacts'),
      paths: ['/contacts'],
    },
  ],
  pages: {
    FrontDesk: page(() => import('./FrontDeskPage')),
    Inbox: page(() => import('./InboxPage')),
    Contacts: unbuilt('Contacts'),
    Compliance: page(() => import('./CompliancePage')),
    Credentialing: unbuilt('Credentialing'),
  },
  routes: [
    { path: '/inbox', phone: '/m/inbox', page: 'Inbox' },
    {
      path: '/front-desk',
      phone: '/m/front-desk',
      page: 'FrontDesk',
      guards: [notForTrainees, mobileTo('/m/front-desk')],
      phoneGuards: [mNotForTrainees],
    },
    { path: '/contacts', phone: '/m/contacts', page: 'Contacts', guards: [mobileTo('/m/contacts')] },
    {
      path: '/compliance',
      phone: '/m/compliance',
      page: 'Compliance',
      guards: [licensedOnly, mobileTo('/m/compliance')],
      phoneGuards: [mLicensedOnly],
    },
    {
      path: '/credentialing',
      phone: '/m/credentialing',
      page: 'Credentialing',
      guards: [licensedOnly, mobileTo('/m/credentialing')],
      phoneGuards: [mLicensedOnly],
    },
  ],
  nav: [
    { label: 'Inbox', path: '/inbox', icon: IconInbox },
    { label: 'Front Desk', path: '/front-desk', icon: IconBuildingStore },
    { label: 'Contacts', path: '/contacts', icon: IconBook },
    { label: 'Credentialing', path: '/credentialing', icon: IconCertificate },
    { label: 'Compliance', icon: IconShieldCheck },
  ],
  titles: {
    inbox: phrase('Inbox'),
    'front-desk': phrase('Front Desk'),
    contacts: phrase('Contacts'),
    compliance: phrase('Compliance'),
    credentialing: phrase('Credentialing'),
  },
};
