import type { Area } from '../area.js';
import { migrations } from './migrations.js';
import { paymentsStandinRoutes } from './payments/routes.js';
import { telephonyStandinRoutes } from './telephony/routes.js';

/**
 * Stand-ins for the outside platforms the service relays to, each in its own folder with a README:
 * payments/ (card payments, connected accounts, payouts), clearinghouse/ (claims, remittance,
 * eligibility, enrollment) and telephony/ (the practice's phone line, voicemail and recordings).
 */
export const area: Area = {
  name: 'standins',
  uses: [],
  routes: async (app) => {
    await app.register(paymentsStandinRoutes);
    await app.register(telephonyStandinRoutes);
  },
  migrations,
};
