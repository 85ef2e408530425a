import type { Area } from '../area.js';
import { canvasRoutes } from './routes.js';

/** The clinical canvas of each chart (its tables and timeline entries come with the genograms area). */
export const area: Area = { name: 'canvases', uses: ['auth', 'genograms', 'patients'], routes: canvasRoutes };
