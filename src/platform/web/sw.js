// The page's service worker: keeps every file of the page in a cache, so that the game
// loads and plays with the server gone. The cache is named after the content of every
// file in it; each visit answers from it and then asks the server whether any file
// changed (a conditional request: a file unchanged is not downloaded again). A changed
// file, from a new build or edited in place, makes a new cache under a new name for the
// next visit, and the old one goes. Only the page's own files are answered; anything else
// goes to the network untouched.
'use strict';
const BUILD = '@TQ_SITE_HASH@';  // a new build brings a new worker at once
const PREFIX = 'tqworm-';
const FILES = [@TQ_SITE_FILES@];

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The cache in use: the one made last (names come in the order they were made).
async function current() {
  const names = (await caches.keys()).filter((n) => n.startsWith(PREFIX));
  return names.length ? names[names.length - 1] : null;
}

// Fetches every file (from the browser's own cache where the server says it is still
// the same) and keeps them under the name their contents give.
async function update() {
  const got = await Promise.all(FILES.map(async (f) => {
    const response = await fetch(new Request(f, {cache: 'no-cache'}));
    if (!response.ok) throw new Error(f + ': ' + response.status);
    return {f, response, body: await response.clone().arrayBuffer()};
  }));
  const lines = [];
  for (const g of got) lines.push(g.f + ' ' + hex(await crypto.subtle.digest('SHA-256', g.body)));
  const sum = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(lines.join('\n')));
  const name = PREFIX + hex(sum).slice(0, 16);
  // A file missing from the cache of that name (a worker stopped while it filled it) is
  // put in now; meanwhile a visit takes what is missing from the network.
  const cache = await caches.open(name);
  for (const g of got)
    if (!(await cache.match(g.f))) await cache.put(g.f, g.response);
  const others = (await caches.keys()).filter((n) => n.startsWith(PREFIX) && n !== name);
  await Promise.all(others.map((n) => caches.delete(n)));
  return name;
}

let updating = null;
function refresh() {
  if (!updating) updating = update().finally(() => { updating = null; });
  return updating;
}

self.addEventListener('install', (event) => {
  event.waitUntil(refresh().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  // The page's address may carry the game's words (?nosound), or name index.html: the
  // same page. The level editor is a page of its own.
  const page = req.mode === 'navigate';
  const key = !page ? req : /\/editor\.html$/.test(new URL(req.url).pathname) ? 'editor.html'
                                                                             : './';
  event.respondWith((async () => {
    const name = await current();
    const hit = name && await (await caches.open(name)).match(key, {ignoreSearch: page});
    return hit || fetch(req);
  })());
  if (page) event.waitUntil(refresh().catch(() => {}));
});
