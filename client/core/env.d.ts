/// <reference types="vite/client" />

/** Replaced at build time from NUVO_SERVICE_ORIGIN; see vite.config.ts. */
declare const __NUVO_SERVICE_ORIGIN__: string;
