import type { Area } from '../area.js';
import { importRoutes } from './routes.js';

/** Clients brought in from CSV and from another system's export. */
export const area: Area = { name: 'imports', uses: ['auth', 'patients'], routes: importRoutes };
