import type { Area } from '../area.js';
import { telehealthRoutes } from './routes.js';

/** The chart's video strip. */
export const area: Area = { name: 'telehealth', uses: ['auth', 'patients'], routes: telehealthRoutes };
