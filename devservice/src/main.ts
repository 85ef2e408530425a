import type { AddressInfo } from 'node:net';
import type { FastifyInstance } from 'fastify';
import { type Config, ConfigError, parseConfig, USAGE } from './config.js';
import { DatabaseError } from './db.js';
import { buildServer } from './server.js';

async function main(): Promise<number | undefined> {
  let config: Config;
  try {
    const parsed = parseConfig(process.argv.slice(2), process.env);
    if (parsed.kind === 'help') {
      process.stdout.write(USAGE);
      return 0;
    }
    config = parsed.config;
  } catch (error) {
    if (error instanceof ConfigError) {
      console.error(`devservice: ${error.message} Run with --help for the options.`);
      return 2;
    }
    throw error;
  }

  let app: FastifyInstance;
  try {
    app = buildServer(config);
  } catch (error) {
    console.error(`devservice: ${startupFailure(error, config)}`);
    return 1;
  }
  try {
    await app.listen({ host: config.host, port: config.port });
  } catch (error) {
    await app.close().catch(() => undefined);
    console.error(`devservice: ${startupFailure(error, config)}`);
    return 1;
  }

  const address = app.server.address() as AddressInfo;
  const host = address.family === 'IPv6' ? `[${address.address}]` : address.address;
  console.log(
    `devservice listening on http://${host}:${address.port} ` +
      `(demo data: ${config.demo ? 'on' : 'off'}, db: ${config.dbPath})`,
  );

  let stopping = false;
  const stop = (signal: NodeJS.Signals) => {
    if (stopping) {
      // A second Ctrl-C while requests drain: leave now.
      process.exit(130);
    }
    stopping = true;
    app.log.info({ signal }, 'stopping');
    app.close().then(
      () => process.exit(0),
      (error: unknown) => {
        console.error(`devservice: could not stop cleanly: ${String(error)}`);
        process.exit(1);
      },
    );
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  return undefined;
}

function startupFailure(error: unknown, config: Config): string {
  if (error instanceof DatabaseError) return error.message;
  const code = (error as NodeJS.ErrnoException | undefined)?.code;
  if (code === 'EADDRINUSE') return `Port ${config.port} on ${config.host} is already in use.`;
  if (code === 'EADDRNOTAVAIL' || code === 'ENOTFOUND') return `Cannot listen on ${config.host}.`;
  if (code === 'EACCES') return `Not allowed to listen on ${config.host}:${config.port}.`;
  return `Could not start: ${error instanceof Error ? error.message : String(error)}`;
}

main().then(
  (exitCode) => {
    if (exitCode !== undefined) process.exitCode = exitCode;
  },
  (error: unknown) => {
    console.error(error);
    process.exitCode = 1;
  },
);
