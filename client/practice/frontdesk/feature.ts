import { phrase } from '../../core/i18n';
import { IconBook, IconBuildingStore, IconCertificate, IconInbox, IconShieldCheck } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { licensedOnly, mLicensedOnly, mNotForTrainees, mobileTo, notForTrainees } from '../../core/routes/wraps';

/** The front desk: inbox, contacts, compliance and credentialing. */
export const frontDeskFeature: FeatureManifest = {
  name: 'frontdesk',
  pages: {
    FrontDesk: unbuilt('Front Desk'),
    Inbox: unbuilt('Inbox'),
    Contacts: unbuilt('Contacts'),
    Compliance: unbuilt('Compliance'),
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
