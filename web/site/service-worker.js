// Keeps the whole site, so that Mimlow loads and runs with the network gone.
// The cache is named after the site's build, so a new build replaces it.
'use strict';

const kCache = 'mimlow-@MIMLOW_SITE_VERSION@';
const kFiles = [
  './',
  'index.html',
  'page.js',
  'audio-worklet.js',
  'mimlow.js',
  'mimlow.worker.js',
  'mimlow.wasm',
  'mimlow.data',
  'manifest.webmanifest',
  'icons/mimlow-256.png',
  'icons/mimlow-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== kCache).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

// The cache first: the site changes only with a new service worker.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request)));
});
