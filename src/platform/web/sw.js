// The page's service worker: keeps every file of the page in a cache named after the
// build (a hash of the files' contents, written in at build time), so that the game loads
// and plays with the server gone. A new build comes with a new worker: it fetches the new
// files at install, and the old build's cache goes once it takes over. Only the page's own
// files are answered; anything else goes to the network untouched.
'use strict';
const VERSION = '@TQ_SITE_HASH@';
const CACHE = 'tqworm-' + VERSION;
const FILES = [@TQ_SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('tqworm-') && n !== CACHE)
                                       .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  // The page's address may carry the game's words (?nosound): the same page.
  event.respondWith(caches.open(CACHE)
      .then((cache) => cache.match(req, {ignoreSearch: req.mode === 'navigate'}))
      .then((hit) => hit || fetch(req)));
});
