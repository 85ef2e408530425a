/// <reference types="vite/client" />

/** Replaced at build time from NUVO_SERVICE_ORIGIN; see vite.config.ts. */
declare const __NUVO_SERVICE_ORIGIN__: string;
/** Replaced at build time from NUVO_PUBLIC_WEB_ORIGIN (default: the service origin); see vite.config.ts. */
declare const __NUVO_PUBLIC_WEB_ORIGIN__: string;

/** Replaced at build time from NUVO_PUBLIC_WEB_ORIGIN (default: the service origin); see vite.config.ts. */
declare const __NUVO_PUBLIC_WEB_ORIGIN__: string;

/**
 * Replaced at build time from NUVO_ENTITY_MODEL_ROOT: the folder on the page's own origin that
 * holds the de-identification entity model, one folder per model identifier (e.g. "/models/");
 * empty by default, and then scrubbing is the pattern pass alone. See vite.config.ts.
 */
declare const __NUVO_ENTITY_MODEL_ROOT__: string;

/** One language's phrase table, merged from every feature's table at build time. */
declare module 'virtual:nuvo-phrases/*' {
  const table: Readonly<Record<string, string>>;
  export default table;
}
