import { unbuilt, type FeatureManifest } from '../../core/features/manifest';

/** Assessments, including the ones clients fill in from a link. */
export const assessmentsFeature: FeatureManifest = {
  name: 'assessments',
  pages: { PublicAssessment: unbuilt('Assessment') },
  routes: [{ group: 'public', path: '/assess/:token', page: 'PublicAssessment' }],
};
