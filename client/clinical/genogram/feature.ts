import { page, type FeatureManifest, type RouteDef } from '../../core/features/manifest';
import { mobileTo, toolMobile } from '../../core/routes/wraps';

const TOOLS: [string, string][] = [
  ['genogram', 'Genogram'],
  ['ecomap', 'Ecomap'],
];

/** The family map and the ecomap: drawn on one vector canvas, saved into a chart with versions, or standalone and exported. */
export const genogramFeature: FeatureManifest = {
  name: 'genogram',
  pages: {
    Genogram: page(() => import('./GenogramPage')),
    Ecomap: page(() => import('./EcomapPage')),
  },
  routes: TOOLS.flatMap(([tool, name]): RouteDef[] => [
    { path: `/apps/${tool}`, phone: `/m/apps/${tool}`, page: name, guards: [mobileTo(`/m/apps/${tool}`)] },
    { path: `/patients/:id/${tool}`, phone: `/m/clients/:id/${tool}`, page: name, guards: [toolMobile(tool)] },
  ]),
};
