import { phrase } from '../../core/i18n';
import { IconAlertTriangle } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mNotForTrainees, mobileTo, notForTrainees, toolMobile } from '../../core/routes/wraps';

/** Risk and safety: the chart's Safety tab tools, the note's risk dialogs, the high-acuity board, the safety-plan page and the public danger screen. */
export const riskFeature: FeatureManifest = {
  name: 'risk',
  pages: {
    HighAcuityBoard: page(() => import('./AcuityBoard')),
    PublicLethalityScreen: page(() => import('./LethalityScreen')),
    SafetyPlanApp: page(() => import('./SafetyPlanPage')),
  },
  routes: [
    {
      path: '/acuity',
      phone: '/m/acuity',
      page: 'HighAcuityBoard',
      guards: [notForTrainees, mobileTo('/m/acuity')],
      phoneGuards: [mNotForTrainees],
    },
    { group: 'public', path: '/lethality-screen', page: 'PublicLethalityScreen' },
    { path: '/apps/safety-plan', phone: '/m/apps/safety-plan', page: 'SafetyPlanApp', guards: [mobileTo('/m/apps/safety-plan')] },
    { path: '/patients/:id/safety-plan', phone: '/m/clients/:id/safety-plan', page: 'SafetyPlanApp', guards: [toolMobile('safety-plan')] },
  ],
  nav: [{ label: 'Acuity', path: '/acuity', icon: IconAlertTriangle }],
  titles: { acuity: phrase('High-acuity board') },
  slots: {
    'chart.safety': () => import('./SafetyTab'),
    'note.risk-tools': () => import('./NoteRiskTools'),
  },
};
