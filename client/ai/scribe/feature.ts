import { phrase } from '../../core/i18n';
import { IconMicrophone, IconPencil } from '@tabler/icons-react';
import { named, page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, traineeArea } from '../../core/routes/wraps';

/** The workspace and scribe: recording a session and writing from it. */
export const scribeFeature: FeatureManifest = {
  name: 'scribe',
  pages: {
    Workspace: page(() => import('./Workspace')),
    Scribe: page(() => import('./Scribe')),
    QuickRecord: named(() => import('./PhoneCapture'), 'QuickRecord'),
    Debrief: named(() => import('./PhoneCapture'), 'Debrief'),
  },
  routes: [
    { path: '/workspace', phone: '/m/workspace', page: 'Workspace', guards: [mobileTo('/m/workspace')] },
    { path: '/t/workspace', page: 'Workspace', guards: [traineeArea] },
    { path: '/scribe', page: 'Scribe' },
    { phone: '/m/record', page: 'QuickRecord' },
    { phone: '/m/debrief', page: 'Debrief' },
  ],
  nav: [
    { label: 'Workspace', path: '/workspace', icon: IconPencil },
    { label: 'Scribe', path: '/scribe', icon: IconMicrophone },
  ],
  titles: { workspace: phrase('Workspace'), scribe: phrase('Scribe'), record: phrase('Record'), debrief: phrase('Debrief') },
};
