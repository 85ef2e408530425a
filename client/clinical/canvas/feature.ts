import { page, type FeatureManifest, type RouteDef } from '../../core/features/manifest';
import { mobileTo, toolMobile } from '../../core/routes/wraps';

/** The clinical canvas: a whiteboard saved into a chart with versions, or drawn standalone and exported. */
export const canvasFeature: FeatureManifest = {
  name: 'canvas',
  pages: { ClinicalCanvas: page(() => import('./CanvasPage')) },
  routes: [
    { path: '/apps/canvas', phone: '/m/apps/canvas', page: 'ClinicalCanvas', guards: [mobileTo('/m/apps/canvas')] },
    { path: '/patients/:id/canvas', phone: '/m/clients/:id/canvas', page: 'ClinicalCanvas', guards: [toolMobile('canvas')] },
  ] satisfies RouteDef[],
};
