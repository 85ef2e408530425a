import type { Icon } from '@tabler/icons-react';
import type { ComponentType, ReactNode } from 'react';

export type PageModule = Promise<{ default: ComponentType }>;

/** A page the route table can show: loaded on demand, or a line saying it is not built yet. */
export type PageEntry = { load: () => PageModule; pending?: boolean } | { unbuilt: string };

/** A guard as a route writes it: wraps whatever the route shows. */
export type Wrap = (children: ReactNode) => ReactNode;

/** Where a route mounts: outside any frame, inside the clinician or phone frame, or the admin layout. */
export type RouteGroup = 'public' | 'portal' | 'entry' | 'clinician' | 'mobile' | 'admin';

export interface RouteEntry {
  path: string;
  /** The page shown, loaded on demand. */
  page?: string;
  /** Anything else: a redirect or a chooser. */
  element?: ReactNode;
  /** Outermost first. */
  guards?: Wrap[];
  /** Pages a chooser may show, so the unbuilt list sees them too. */
  shows?: string[];
}

/**
 * A route written once: its desktop path(s) and, beside them, the path(s) of its phone layout.
 * The desktop side mounts in `group` (the clinician frame unless said otherwise), the phone side
 * in the phone frame.
 */
export interface RouteDef extends Omit<RouteEntry, 'path'> {
  group?: RouteGroup;
  path?: string | string[];
  phone?: string | string[];
  phoneGuards?: Wrap[];
}

/** A sidebar or tab-bar item a feature offers; the role rules in core place it. */
export interface NavEntry {
  label: string;
  /** Where it leads; omitted for labels that only lend an icon (tabs, console items). */
  path?: string;
  icon: Icon;
}

/** A panel for a named place; the place's owner knows its props, so they are left open here. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type SlotComponent = ComponentType<any>;

/** A component another feature shows in one of its named places, loaded on demand. */
export type SlotModule = () => Promise<{ default: SlotComponent }>;

/** A chip the assistant offers on a page: its label, and the request sent when it is pressed. */
export interface AssistantStarter {
  label: string;
  prompt: string;
}

/**
 * What the assistant is told about the page it is opened on. Paths: "/x" is that path only,
 * "/x*" any path starting with "/x", "#" one or more digits, and a leading "*" a path containing
 * the rest. The most specific match wins: a whole path over a start, a longer start over a shorter,
 * and both over a containing match.
 */
export interface AssistantSurface {
  surface: string;
  label: string;
  paths: string[];
  starters?: AssistantStarter[];
}

export interface FeatureManifest {
  name: string;
  /** The assistant's page context on this feature's pages. */
  assistant?: AssistantSurface[];
  /** Panels this feature puts in other features' places, by slot name (e.g. "chart.sessions"). */
  slots?: Record<string, SlotModule>;
  pages?: Record<string, PageEntry>;
  routes?: RouteDef[];
  nav?: NavEntry[];
  /** Titles of the signed-in area by the first path segment (after "/m"). */
  titles?: Record<string, string>;
}

/** A page module's default export. */
export const page = (load: () => PageModule): PageEntry => ({ load });

/** A page module's named export, for modules that export several things. */
export const named = <K extends string>(load: () => Promise<Record<K, ComponentType>>, name: K): PageEntry => ({
  load: () => load().then((module) => ({ default: module[name] })),
});

/** A page not built yet: the route shows its title and "This page is not available yet". */
export const unbuilt = (title: string): PageEntry => ({ unbuilt: title });

/** A built page that still carries a "not available yet" part, so the unbuilt list keeps it. */
export const pending = (load: () => PageModule): PageEntry => ({ load, pending: true });

export const isUnbuilt = (entry: PageEntry): boolean => 'unbuilt' in entry || entry.pending === true;

/** Desktop and phone path of a route under the same name: ["/x", "/m/x"]. */
export const withMobile = (path: string): string[] => [path, `/m${path}`];
