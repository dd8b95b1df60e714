// The page's service worker: it keeps one build of the site's files, so that after one visit the
// page plays offline. Written at build time by service_worker.cmake: BUILD names the build (a hash
// of every file of the site), KEPT are the files installed with it, LATER the ones kept only once
// the page fetches them (the music, which a player may never ask for), each with the SHA-256 of
// this build's file.
//
// Every file is asked of the host first and taken from the cache only when the host cannot be
// reached: the page fetches its files by fixed names, so a cache answering first would give a
// visit after a new build the old page, or the old program under the new page. Online, a visit is
// always the host's build, whole; offline, the last build installed, whole (it is installed all
// at once or not at all).
'use strict';

const BUILD = '@SNAKE_BUILD@';
const KEPT = @SNAKE_KEPT@;
const LATER = new Map(@SNAKE_LATER@);

const SCOPE = new URL(self.registration.scope);
// This site's caches alone: another copy of the game elsewhere on the same host keeps its own.
const PREFIX = 'snake ' + SCOPE.href + ' ';
const CACHE = PREFIX + BUILD;

function address(name) {
  return new URL(name, SCOPE).href;
}

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      // From the host itself, not the browser's own cache, which may hold an older build's file.
      await cache.addAll(KEPT.map(name => new Request(address(name), {cache: 'reload'})));
    } catch (error) {
      await caches.delete(CACHE);  // a build is kept whole or not at all
      throw error;
    }
    // The new build takes over at once: online every file comes from the host anyway, so no page
    // mixes two builds, and the old build's cache goes now, not once every tab is closed.
    await self.skipWaiting();
  })());
});

// A file kept once fetched goes into this build's cache only when its bytes are this build's
// (the host may hold a newer build already), and only while that cache is kept: a worker replaced
// meanwhile must not make its deleted cache again.
async function keepLater(name, response) {
  const bytes = await response.arrayBuffer();
  const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
    .map(byte => byte.toString(16).padStart(2, '0')).join('');
  if (digest !== LATER.get(name) || !(await caches.has(CACHE))) return;
  const cache = await caches.open(CACHE);
  await cache.put(address(name), new Response(bytes, {
    status: response.status, statusText: response.statusText, headers: response.headers}));
}

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    const old = (await caches.keys()).filter(name => name.startsWith(PREFIX) && name !== CACHE);
    // What an older build kept once fetched stays kept where this build did not change it: the
    // music a player once turned on still plays offline after an update.
    for (const name of LATER.keys()) {
      for (const from of old) {
        const response = await caches.match(address(name), {cacheName: from, ignoreVary: true});
        if (response) await keepLater(name, response);
      }
    }
    for (const name of old) await caches.delete(name);
    // The first visit's page too, so that what it fetches later (the music) is kept.
    await self.clients.claim();
  })());
});

// The site's own name of a request (its path under the scope), or null when it asks for none of
// the site's files: a session to replay, another host's file, a file with a query (the page asks
// for its own without one). Those go to the network as without a worker, and are never kept.
function siteName(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== SCOPE.origin || !url.pathname.startsWith(SCOPE.pathname)) return null;
  const name = url.pathname.slice(SCOPE.pathname.length);
  if (request.mode === 'navigate') {
    // The page itself, whatever its query (?test, ?replay=): kept once, as index.html.
    return name === '' || name === 'index.html' ? 'index.html' : null;
  }
  if (url.search) return null;
  return KEPT.includes(name) || LATER.has(name) ? name : null;
}

self.addEventListener('fetch', event => {
  const name = siteName(event.request);
  if (name === null) return;
  event.respondWith((async () => {
    let response;
    try {
      response = await fetch(event.request);
    } catch (error) {
      // One response a file: whatever the host's Vary said, it is this build's.
      const kept = await caches.match(address(name), {cacheName: CACHE, ignoreVary: true});
      if (kept) return kept;
      throw error;
    }
    if (LATER.has(name) && response.status === 200) {
      event.waitUntil(keepLater(name, response.clone()));
    }
    return response;
  })());
});
