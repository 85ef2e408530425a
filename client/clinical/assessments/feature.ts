import { page, type FeatureManifest } from '../../core/features/manifest';

/** Assessments, including the ones clients fill in from a link. */
export const assessmentsFeature: FeatureManifest = {
  name: 'assessments',
  pages: {
    PublicAssessment: page(() => import('./PublicAssessment')),
    CheckinForm: page(() => import('./CheckinForm')),
  },
  routes: [
    { group: 'public', path: '/assess/:token', page: 'PublicAssessment' },
    { group: 'public', path: '/checkin/:token', page: 'CheckinForm' },
  ],
};
