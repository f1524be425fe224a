// Keeps the page's files for offline play (web/finish.mjs fills in the
// build's files and a version made from their bytes). A new build is a new
// version: the browser installs it beside the old one as soon as it sees
// it, and the next start plays it; the old copy is then dropped.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'kel-' + VERSION;
const PAGE = new URL('kel.html', self.registration.scope).href;
const ROOT = self.registration.scope;

self.addEventListener('install', (e) => {
  // Past the browser's cache: exactly this build's bytes.
  e.waitUntil(caches.open(CACHE)
    .then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('kel-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  url.search = '';
  url.hash = '';
  // The page itself by either of its addresses; any other page is the server's.
  const key = req.mode === 'navigate' ? (url.href === ROOT || url.href === PAGE ? PAGE : null) : url.href;
  if (key === null) return;
  e.respondWith(caches.open(CACHE).then((c) => c.match(key)).then((hit) => hit || fetch(req)));
});
