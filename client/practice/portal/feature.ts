import { createElement, lazy, Suspense, type ReactNode } from 'react';
import { phrase } from '../../core/i18n';
import { IconFileDescription, IconWorld } from '@tabler/icons-react';
import { named, page, type FeatureManifest } from '../../core/features/manifest';
import { notForTrainees, redirect, requireClient, requireClinician } from '../../core/routes/wraps';

const ClientFrame = lazy(() => import('./ClientFrame'));
/** Signed-in portal pages stand in the portal's frame: its menu and sign-out. */
const inClientFrame = (page: ReactNode) => createElement(Suspense, null, createElement(ClientFrame, null, page));

const PORTAL_PAGES: [string, string][] = [
  ['home', 'ClientHome'],
  ['messages', 'ClientMessages'],
  ['assessments', 'ClientAssessments'],
  ['homework', 'ClientHomework'],
  ['documents', 'ClientDocuments'],
  ['appointments', 'ClientAppointments'],
  ['billing', 'ClientBilling'],
  ['receipts', 'ClientReceipts'],
  ['resources', 'ClientResources'],
  ['settings', 'ClientSettings'],
  ['security', 'ClientSecurity'],
  ['activity', 'ClientActivity'],
];

/** The client portal, its sign-in links, booking and the practice's public pages. */
export const portalFeature: FeatureManifest = {
  name: 'portal',
  pages: {
    Portal: page(() => import('./clinician/PortalOverview')),
    PdfForms: page(() => import('./forms/PdfForms')),
    ClientPreview: page(() => import('./clinician/ClientPreview')),
    PortalTokenEntry: named(() => import('./signin/SignInPages'), 'PortalTokenEntry'),
    ClientMagicLink: named(() => import('./signin/LinkPages'), 'ClientMagicLink'),
    ClientLogin: page(() => import('./ClientLogin')),
    ClientAcceptInvite: named(() => import('./signin/SignInPages'), 'ClientAcceptInvite'),
    ClientRedeem: named(() => import('./signin/SignInPages'), 'ClientRedeem'),
    ClientResetPassword: named(() => import('./signin/LinkPages'), 'ClientResetPassword'),
    ClientHome: page(() => import('./ClientHome')),
    ClientMessages: page(() => import('./ClientMessages')),
    ClientAssessments: page(() => import('./ClientAssessments')),
    ClientHomework: named(() => import('./EmptyPages'), 'ClientHomework'),
    ClientDocuments: page(() => import('./ClientDocuments')),
    ClientAppointments: page(() => import('./ClientAppointments')),
    ClientBilling: named(() => import('./EmptyPages'), 'ClientBilling'),
    ClientReceipts: named(() => import('./EmptyPages'), 'ClientReceipts'),
    ClientResources: page(() => import('./ClientResources')),
    ClientSettings: named(() => import('./AccountPages'), 'ClientSettings'),
    ClientSecurity: named(() => import('./AccountPages'), 'ClientSecurity'),
    ClientActivity: named(() => import('./AccountPages'), 'ClientActivity'),
    PublicBooking: page(() => import('./public/PublicBooking')),
    TherapistDirectory: named(() => import('./public/TherapistDirectory'), 'TherapistDirectory'),
    PracticePage: named(() => import('./public/TherapistDirectory'), 'PracticePage'),
  },
  routes: [
    { path: '/portal', page: 'Portal', guards: [notForTrainees] },
    { path: '/pdf-forms', page: 'PdfForms' },
    { group: 'portal', path: '/portal/:token', page: 'PortalTokenEntry' },
    { group: 'portal', path: '/client/magic', page: 'ClientMagicLink' },
    { group: 'portal', path: '/client/login', page: 'ClientLogin' },
    { group: 'portal', path: ['/client/accept-invite', '/client/join'], page: 'ClientAcceptInvite' },
    { group: 'portal', path: ['/portal/redeem', '/client/redeem'], page: 'ClientRedeem' },
    { group: 'portal', path: '/client/reset-password', page: 'ClientResetPassword' },
    ...PORTAL_PAGES.filter(([name]) => name !== 'resources').map(([name, page]) => ({
      group: 'portal' as const,
      path: `/client/${name}`,
      page,
      guards: [requireClient, inClientFrame],
    })),
    // Help must open even when the service cannot be reached or the session has ended.
    { group: 'portal', path: '/client/resources', page: 'ClientResources', guards: [inClientFrame] },
    { group: 'portal', path: '/client/intake', element: redirect('/client/documents?paper=intake'), guards: [requireClient] },
    {
      group: 'portal',
      path: ['/client/forms', '/client/pdf-forms', '/client/sign'],
      element: redirect('/client/documents'),
      guards: [requireClient],
    },
    { group: 'portal', path: '/client/preview/:patientId', page: 'ClientPreview', guards: [requireClinician] },
    { group: 'public', path: '/book/:slug', page: 'PublicBooking' },
    { group: 'public', path: '/find-therapist', page: 'TherapistDirectory' },
    { group: 'public', path: '/p/:slug', page: 'PracticePage' },
  ],
  nav: [
    { label: 'Portal', path: '/portal', icon: IconWorld },
    { label: 'PDF Forms', icon: IconFileDescription },
  ],
  titles: { portal: phrase('Portal'), 'pdf-forms': phrase('PDF forms'), client: phrase('Client portal') },
};
