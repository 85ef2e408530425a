import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { PageEntry, PageModule } from '../features/manifest';

const loading = new Map<string, PageModule>();
const loaded = new Map<string, LazyExoticComponent<ComponentType>>();

/** One load per module; a failed one is forgotten so the next visit tries again. */
function load(name: string, entry: Extract<PageEntry, { load: unknown }>): PageModule {
  let module = loading.get(name);
  if (!module) {
    module = entry.load();
    loading.set(name, module);
    module.catch(() => loading.delete(name));
  }
  return module;
}

/** One lazy component per module, so every route showing it shares the same load. */
export function lazyPage(name: string, entry: Extract<PageEntry, { load: unknown }>): LazyExoticComponent<ComponentType> {
  let page = loaded.get(name);
  if (!page) {
    page = lazy(() => load(name, entry));
    loaded.set(name, page);
  }
  return page;
}

/**
 * Starts loading pages a visitor is likely to open next. While a page loads after a link, the
 * one before stays on screen; without this, what is typed there in that moment would be lost.
 */
export function preloadPages(pages: ReadonlyMap<string, PageEntry>, names: readonly string[]): void {
  for (const name of names) {
    const entry = pages.get(name);
    if (entry && 'load' in entry) load(name, entry).catch(() => {});
  }
}

export const SIGN_IN_PAGES: readonly string[] = ['LoginPage', 'RegisterPage', 'ForgotPasswordPage', 'ResetPasswordPage', 'VerifyEmailPage'];
