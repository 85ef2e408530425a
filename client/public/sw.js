/* Nuvo service worker: network first, with a copy of the shell for offline starts. */
'use strict';

// The build replaces the placeholder with the commit it also writes to build.json,
// so every build starts a cache of its own and activation drops the old ones.
var CACHE_NAME = 'nuvo-' + '__NUVO_BUILD_COMMIT__';
var PRECACHE = ['/manifest.json', '/favicon.svg'];
var SHELL_KEY = '/index.html';
var CACHEABLE_ASSET = /\.(?:js|css|png|svg|woff2?)$/;

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches
      .open(CACHE_NAME)
      .then(function (cache) {
        return cache.addAll(PRECACHE);
      })
      .then(function () {
        return self.skipWaiting();
      })
  );
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches
      .keys()
      .then(function (names) {
        return Promise.all(
          names
            .filter(function (name) {
              return name !== CACHE_NAME;
            })
            .map(function (name) {
              return caches.delete(name);
            })
        );
      })
      .then(function () {
        return self.clients.claim();
      })
  );
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  // Only GET answers can be stored (Cache.put rejects anything else), and
  // replaying a cached answer to a POST would be wrong: leave those alone.
  if (request.method !== 'GET') return;

  var path = new URL(request.url).pathname;
  if (path.indexOf('/api') === 0 || path === '/sw.js') return;

  if (request.mode === 'navigate') {
    event.respondWith(networkFirst(event, request, SHELL_KEY));
    return;
  }
  event.respondWith(networkFirst(event, request, CACHEABLE_ASSET.test(path) ? request : null));
});

/**
 * Asks the network with the HTTP cache bypassed. An OK answer is copied into
 * the cache under storeKey (when given); if the network fails, the cached copy
 * under storeKey (or the request itself) is answered instead.
 */
function networkFirst(event, request, storeKey) {
  return fetch(request, { cache: 'no-store' }).then(
    function (response) {
      if (storeKey !== null && response.ok) {
        var copy = response.clone();
        event.waitUntil(
          caches
            .open(CACHE_NAME)
            .then(function (cache) {
              return cache.put(storeKey, copy);
            })
            .catch(function () {
              // A full or unavailable cache must not break the page.
            })
        );
      }
      return response;
    },
    function (error) {
      return caches
        .open(CACHE_NAME)
        .then(function (cache) {
          return cache.match(storeKey !== null ? storeKey : request);
        })
        .then(function (cached) {
          if (cached) return cached;
          throw error;
        });
    }
  );
}
