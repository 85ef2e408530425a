import type { Icon } from '@tabler/icons-react';
import { createContext, lazy, useContext, type LazyExoticComponent, type ReactNode } from 'react';
import type { AssistantSurface, FeatureManifest, PageEntry, RouteGroup, RouteEntry, SlotComponent, SlotModule } from './manifest';

/** What the app is built from: every route by where it mounts, every page, nav item and title. */
export interface Registry {
  routes: Record<RouteGroup, RouteEntry[]>;
  pages: ReadonlyMap<string, PageEntry>;
  /** Where a sidebar label leads. */
  navPaths: ReadonlyMap<string, string>;
  icons: ReadonlyMap<string, Icon>;
  titles: Readonly<Record<string, string>>;
  slots: ReadonlyMap<string, LazyExoticComponent<SlotComponent>>;
  /** The assistant's page contexts, from every feature. */
  surfaces: readonly AssistantSurface[];
}

const list = (value: string | string[] | undefined): string[] => (value === undefined ? [] : Array.isArray(value) ? value : [value]);

/** Merges the manifests; a page, nav label or title claimed twice is a mistake caught at start. */
export function composeFeatures(manifests: readonly FeatureManifest[]): Registry {
  const routes: Record<RouteGroup, RouteEntry[]> = { public: [], portal: [], entry: [], clinician: [], mobile: [], admin: [] };
  const pages = new Map<string, PageEntry>();
  const navPaths = new Map<string, string>();
  const icons = new Map<string, Icon>();
  const titles: Record<string, string> = {};
  const slots = new Map<string, LazyExoticComponent<SlotComponent>>();
  const surfaces: AssistantSurface[] = [];
  const claim = (kind: string, key: string, taken: boolean, feature: string) => {
    if (taken) throw new Error(`${feature}: ${kind} "${key}" is already claimed by another feature`);
  };
  for (const manifest of manifests) {
    for (const [name, entry] of Object.entries(manifest.pages ?? {})) {
      claim('page', name, pages.has(name), manifest.name);
      pages.set(name, entry);
    }
    for (const { group = 'clinician', path, phone, phoneGuards, ...spec } of manifest.routes ?? []) {
      for (const p of list(path)) routes[group].push({ path: p, ...spec });
      for (const p of list(phone)) {
        const { page, element, shows } = spec;
        routes.mobile.push({ path: p, page, element, shows, guards: phoneGuards });
      }
    }
    for (const { label, path, icon } of manifest.nav ?? []) {
      if (path !== undefined) {
        claim('nav label', label, navPaths.has(label), manifest.name);
        navPaths.set(label, path);
      }
      if (!icons.has(label)) icons.set(label, icon);
    }
    for (const [segment, title] of Object.entries(manifest.titles ?? {})) {
      claim('title', segment, segment in titles, manifest.name);
      titles[segment] = title;
    }
    for (const [slot, load] of Object.entries<SlotModule>(manifest.slots ?? {})) {
      claim('slot', slot, slots.has(slot), manifest.name);
      slots.set(slot, lazy(load));
    }
    for (const surface of manifest.assistant ?? []) {
      claim(
        'assistant surface',
        surface.surface,
        surfaces.some((s) => s.surface === surface.surface),
        manifest.name,
      );
      surfaces.push(surface);
    }
  }
  return { routes, pages, navPaths, icons, titles, slots, surfaces };
}

export const EMPTY_REGISTRY: Registry = composeFeatures([]);

const FeaturesContext = createContext<Registry>(EMPTY_REGISTRY);

export function FeaturesProvider({ registry, children }: { registry: Registry; children: ReactNode }) {
  return <FeaturesContext.Provider value={registry}>{children}</FeaturesContext.Provider>;
}

export function useFeatures(): Registry {
  return useContext(FeaturesContext);
}

/** The panel a feature offers for a named place, or null while none does. */
export function useSlot(name: string): LazyExoticComponent<SlotComponent> | null {
  return useContext(FeaturesContext).slots.get(name) ?? null;
}
