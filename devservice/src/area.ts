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
  /**
   * The other areas whose modules this one imports, by folder name. `npm run lint` holds the imports
   * to this list (.dependency-cruiser.cjs reads it) and refuses a list that loops back on itself.
   * Everything else an area may import is the ground under all of them: src/shared/, the top-level
   * modules (db, http, config, idempotency, the registry) and the AI provider in src/ai/.
   */
  uses?: readonly string[];
  routes?: FastifyPluginAsync;
  migrations?: readonly Migration[];
  seeders?: readonly Seeder[];
}
