import { phrase } from '../../core/i18n';
import { IconMicrophone, IconPencil } from '@tabler/icons-react';
import { named, page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo, traineeArea } from '../../core/routes/wraps';

/** The workspace and scribe: recording a session and writing from it. */
export const scribeFeature: FeatureManifest = {
  name: 'scribe',
  assistant: [
    {
      surface: 'trainee_process_notes',
      label: phrase('Process Notes'),
      paths: ['/t/workspace*'],
    },
    {
      surface: 'workspace',
      label: phrase('Workspace'),
      paths: ['/workspace', '*/sessions/*'],
      starters: [
        { label: phrase('Draft note'), prompt: 'Draft a progress note from what I have written so far, in my usual format.' },
        { label: phrase('Treatment plan'), prompt: 'Suggest treatment plan updates based on this session.' },
        { label: phrase('Follow-up tasks'), prompt: 'What follow-up tasks come out of this session? Ask me before creating them.' },
      ],
    },
  ],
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
