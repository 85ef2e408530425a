import type { Area } from '../area.js';
import { demoRoutes } from './routes.js';

/** Demo records a clinician asks for from Settings. */
export const area: Area = {
  name: 'demo',
  uses: ['assessments', 'auth', 'caseload', 'patients', 'schedule'],
  routes: demoRoutes,
};
