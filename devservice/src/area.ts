import type { FastifyPluginAsync } from 'fastify';
import type { Migration } from './db.js';
import type { Seeder } from './seed.js';

/**
 * One area of the service: a folder under src/ with its routes, store, migrations, demo seed and
 * tests, listed once in areas.ts. The server mounts the routes under /api, applies the
 * migrations of all areas in version order and runs the seeders in registry order.
 */
export interface Area {
  /** The folder's name; error messages about its migrations use it. */
  name: string;
  routes?: FastifyPluginAsync;
  migrations?: readonly Migration[];
  seeders?: readonly Seeder[];
}
