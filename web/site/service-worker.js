// Keeps the whole site, so that Mimlow loads and runs with the network gone,
// one build at a time: a new build is taken only once every one of its files
// has come as its manifest says, and the old one is served until then. It
// also gives the site's responses the headers that isolate the page, for
// servers that send none.
'use strict';

const kVersion = '@MIMLOW_SITE_VERSION@';
const kCache = `mimlow-${kVersion}`;
// Every file of the build with its SHA-256; the folder's address is its index page.
const kManifest = @MIMLOW_SITE_FILES@;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// Shared memory is given only to a page isolated from other origins.
function isolated(response, body = response.body) {
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(body, { status: response.status, statusText: response.statusText, headers });
}

// Fetches every file of the build as the server has it now (a file the
// page has just loaded is only asked after, not sent again); throws unless
// each is what the manifest says, so that a build still being copied onto
// the server is never taken.
async function fetchBuild() {
  const files = [];
  for (const [name, sum] of Object.entries(kManifest)) {
    const response = await fetch(name, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${name}: ${response.status} from the server`);
    const body = await response.arrayBuffer();
    const got = hex(await crypto.subtle.digest('SHA-256', body));
    if (got !== sum) throw new Error(`${name} is not this build's (${got.slice(0, 12)}, not ${sum.slice(0, 12)})`);
    files.push([name, isolated(response, body)]);
  }
  return files;
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const files = await fetchBuild();
      await caches.delete(kCache); // what a failed attempt may have left
      const cache = await caches.open(kCache);
      await Promise.all(files.map(([name, response]) => cache.put(name, response)));
      if (kManifest['index.html']) await cache.put('./', (await cache.match('index.html')).clone());
      // The first build is taken at once; a later one waits until the
      // page asks, so that a page never runs on two builds.
      if (!self.registration.active) await self.skipWaiting();
    })(),
  );
});

self.addEventListener('message', (event) => {
  if (event.data === 'take the new build') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith('mimlow-') && name !== kCache).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

// The build's own files from its cache; anything else from the server, for
// this origin with the isolation headers too.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(kCache);
      const hit = await cache.match(request, { ignoreSearch: true });
      if (hit) return hit;
      const response = await fetch(request);
      return response.type === 'opaque' || response.status === 0 ? response : isolated(response);
    })(),
  );
});
