import { phrase } from '../../core/i18n';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, sessionMobile } from '../../core/routes/wraps';

/** Sessions and their notes: the chart's Sessions tab, the note editor, the unsigned list. */
export const sessionsFeature: FeatureManifest = {
  name: 'sessions',
  pages: {
    SessionNote: page(() => import('./SessionNote')),
    UnsignedSessions: page(() => import('./UnsignedSessions')),
  },
  routes: [
    {
      path: ['/patients/:id/sessions/new', '/patients/:id/sessions/:sessionId'],
      phone: ['/m/clients/:id/session/new', '/m/clients/:id/session/:sessionId'],
      page: 'SessionNote',
      guards: [sessionMobile],
    },
    { path: '/unsigned', phone: '/m/unsigned', page: 'UnsignedSessions', guards: [mobileTo('/m/unsigned')] },
  ],
  slots: { 'chart.sessions': () => import('./SessionsTab') },
  titles: { unsigned: phrase('Unsigned notes') },
};
