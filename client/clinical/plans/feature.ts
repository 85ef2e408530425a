import { phrase } from '../../core/i18n';
import { page, type FeatureManifest } from '../../core/features/manifest';

/** Treatment plans on the chart, and the template library with templates shared by link. */
export const plansFeature: FeatureManifest = {
  name: 'plans',
  pages: {
    TreatmentPlanTemplatesLibrary: page(() => import('./TemplateLibrary')),
    TreatmentPlanTemplateShared: page(() => import('./SharedTemplate')),
  },
  routes: [
    { path: '/treatment-plan-templates', page: 'TreatmentPlanTemplatesLibrary' },
    { path: '/treatment-plan-templates/shared/:token', page: 'TreatmentPlanTemplateShared' },
  ],
  slots: {
    'chart.plan': () => import('./PlanTab'),
    'chart.treatment-plan-card': () => import('./PlanCard'),
  },
  titles: { 'treatment-plan-templates': phrase('Treatment plan templates') },
};
