import { phrase } from '../../core/i18n';
import { IconNotebook } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { traineeArea } from '../../core/routes/wraps';

/** The trainee's notebook. */
export const notebookFeature: FeatureManifest = {
  name: 'notebook',
  pages: { TraineeNotebook: unbuilt('Notebook') },
  routes: [{ path: '/t/notebook', phone: '/m/notebook', page: 'TraineeNotebook', guards: [traineeArea] }],
  nav: [{ label: 'Notebook', path: '/t/notebook', icon: IconNotebook }],
  titles: { notebook: phrase('Notebook') },
};
