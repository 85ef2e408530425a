import { phrase } from '../../core/i18n';
import { IconApps } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest, type RouteDef } from '../../core/features/manifest';
import { mobileTo, toolMobile } from '../../core/routes/wraps';

const CHART_TOOLS: [string, string][] = [
  ['genogram', 'Genogram'],
  ['ecomap', 'Ecomap'],
  ['canvas', 'ClinicalCanvas'],
];

/** The clinical apps: each opens on its own or inside a client's chart. */
export const appsFeature: FeatureManifest = {
  name: 'apps',
  pages: {
    Apps: unbuilt('Apps'),
    Genogram: unbuilt('Genogram'),
    Ecomap: unbuilt('Ecomap'),
    ClinicalCanvas: unbuilt('Clinical canvas'),
  },
  routes: [
    { path: '/apps', phone: '/m/apps', page: 'Apps', guards: [mobileTo('/m/apps')] },
    ...CHART_TOOLS.flatMap(([tool, name]): RouteDef[] => [
      { path: `/apps/${tool}`, phone: `/m/apps/${tool}`, page: name, guards: [mobileTo(`/m/apps/${tool}`)] },
      { path: `/patients/:id/${tool}`, phone: `/m/clients/:id/${tool}`, page: name, guards: [toolMobile(tool)] },
    ]),
  ],
  nav: [{ label: 'Apps', path: '/apps', icon: IconApps }],
  titles: { apps: phrase('Apps') },
};
