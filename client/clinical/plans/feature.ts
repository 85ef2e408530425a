import { phrase } from '../../core/i18n';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';

/** Treatment plan templates: the library and templates shared by link. */
export const plansFeature: FeatureManifest = {
  name: 'plans',
  pages: {
    TreatmentPlanTemplatesLibrary: unbuilt('Treatment plan templates'),
    TreatmentPlanTemplateShared: unbuilt('Shared treatment plan template'),
  },
  routes: [
    { path: '/treatment-plan-templates', page: 'TreatmentPlanTemplatesLibrary' },
    { path: '/treatment-plan-templates/shared/:token', page: 'TreatmentPlanTemplateShared' },
  ],
  titles: { 'treatment-plan-templates': phrase('Treatment plan templates') },
};
