import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { requireClinician } from '../../core/routes/wraps';

/** Video sessions: group sessions started by a clinician and joined from a link. */
export const telehealthFeature: FeatureManifest = {
  name: 'telehealth',
  pages: {
    GroupVideoJoin: unbuilt('Join a group session'),
    GroupVideoStart: unbuilt('Start a group session'),
  },
  // The chart's video strip: start a call with this client or text them a join link.
  slots: { 'chart.telehealth': () => import('./TelehealthStrip') },
  routes: [
    { group: 'public', path: '/telehealth/group', page: 'GroupVideoJoin' },
    { group: 'entry', path: '/telehealth/group/start', page: 'GroupVideoStart', guards: [requireClinician] },
  ],
};
