import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { desktopLoginRoutes } from './routes.js';

/** The desktop program's sign-in through the browser. */
export const area: Area = { name: 'desktopLogin', uses: ['auth'], routes: desktopLoginRoutes, migrations };
