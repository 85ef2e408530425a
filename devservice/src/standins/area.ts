import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { paymentsStandinRoutes } from './payments/routes.js';

/**
 * Stand-ins for the outside platforms billing relays to, each in its own folder with a README:
 * payments/ (card payments, connected accounts, payouts) and clearinghouse/ (claims, remittance, eligibility, enrollment).
 */
export const area: Area = {
  name: 'standins',
  uses: [],
  routes: paymentsStandinRoutes,
  migrations,
};
