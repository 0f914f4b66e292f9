// The page's own service worker, made at build time (platform/web/service_worker.cmake puts in
// the build's version and its files). It keeps every file of the page in a cache of the build's
// version, filled when it is installed, so that the page loads and runs with the network gone;
// a new build is a new version, whose worker fills a cache of its own and removes the old one.
// Every answer of the page's origin, from the network or the cache, gets the cross-origin
// isolation headers, which servers such as python3 -m http.server do not send, so that the page
// may share memory with the program's worker (SharedArrayBuffer).
"use strict";

const VERSION = "@VERSION@";
const FILES = ["@FILES@"];  // (every file of the site, put in when it is built)
const CACHE = `quillborrow-${VERSION}`;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" })));
    await self.skipWaiting();
  })());
});

// The first version takes the page that installed it at once (claim), so that it works offline
// from then on; a new version takes the pages opened after it. (Firefox's claim waits for every
// worker of the pages it takes, and the program's worker may be waiting for a key, with no end:
// the page starts its program only once the first version has taken it, and a new version
// takes no page that is open.)
self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    let first = true;
    for (const name of await caches.keys()) {
      if (name.startsWith("quillborrow-") && name !== CACHE) {
        first = false;
        await caches.delete(name);
      }
    }
    if (first) await self.clients.claim();
  })());
});

function isolated(response) {
  if (response.status === 0) return response;  // opaque: as it is
  const headers = new Headers(response.headers);
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

// The network's answer while there is one; the cache's where the network fails.
async function answer(request) {
  try {
    return isolated(await fetch(request));
  } catch (failure) {
    const cache = await caches.open(CACHE);
    const kept = (await cache.match(request, { ignoreSearch: true })) ||
      (request.mode === "navigate" ? await cache.match("./") : undefined);
    if (!kept) throw failure;
    return isolated(kept);
  }
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.cache === "only-if-cached" && request.mode !== "same-origin") return;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
