import { page, type FeatureManifest } from '../../core/features/manifest';
import { chartMobile } from '../../core/routes/wraps';

/** One client's chart: its frame, header and the tabs other features fill. */
export const chartFeature: FeatureManifest = {
  name: 'chart',
  pages: {
    PatientDetail: page(() => import('./PatientDetail')),
  },
  routes: [{ path: '/patients/:id', phone: '/m/clients/:id', page: 'PatientDetail', guards: [chartMobile] }],
};
