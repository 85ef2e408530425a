import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import { REGISTRY } from './app/registry';
import { installTestRegistry } from './core/testing/render';

afterEach(() => {
  cleanup();
});

// Pages and frames load on demand; on a busy machine that takes longer than the default second.
configure({ asyncUtilTimeout: 4000 });

// jsdom lacks the media and layout observers the UI kit reads on mount.
if (typeof window !== 'undefined') {
  if (!window.matchMedia) {
    window.matchMedia = (query: string): MediaQueryList => ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => {},
      removeListener: () => {},
      addEventListener: () => {},
      removeEventListener: () => {},
      dispatchEvent: () => false,
    });
  }
  // jsdom does not scroll; the frame scrolls to the top on every page change.
  window.scrollTo = () => {};
  if (!('ResizeObserver' in window)) {
    class ResizeObserverStub {
      observe(): void {}
      unobserve(): void {}
      disconnect(): void {}
    }
    (window as unknown as { ResizeObserver: unknown }).ResizeObserver = ResizeObserverStub;
  }
  // jsdom does no layout, so every element measures 0 by 0. A chart's container is given the size
  // a page would give it, so charts draw their lines in tests instead of warning about a zero size.
  for (const [property, size] of [
    ['clientWidth', 640],
    ['clientHeight', 240],
  ] as const) {
    const measured = Object.getOwnPropertyDescriptor(Element.prototype, property);
    Object.defineProperty(HTMLElement.prototype, property, {
      configurable: true,
      get(this: HTMLElement) {
        return this.classList.contains('recharts-responsive-container') ? size : (measured?.get?.call(this) ?? 0);
      },
    });
  }
  // A browser saves a file a download link names and stays on the page; jsdom would try to open
  // it as a new document instead, which it cannot.
  document.addEventListener(
    'click',
    (event) => {
      if (event.target instanceof HTMLAnchorElement && event.target.hasAttribute('download')) event.preventDefault();
    },
    true,
  );
  // jsdom has no document.fonts, which the UI kit's auto-growing text areas listen to.
  if (!('fonts' in document)) {
    Object.defineProperty(document, 'fonts', {
      configurable: true,
      value: { addEventListener() {}, removeEventListener() {}, ready: Promise.resolve() },
    });
  }
}

// Tests render the app as it is composed.
installTestRegistry(REGISTRY);
