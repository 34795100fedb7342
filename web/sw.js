// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: it keeps this build's files in a cache named
// for the build and serves the page from there, so that once the page has
// been opened it opens and plays with no network at all.
//
// A new build changes this file (its version), and the browser installs the
// new worker beside the running one. The running one goes on serving every
// open page of the old build until the last of them is closed: a child in
// the middle of a set never has the page's files changed under them, and a
// page never mixes the files of two builds. Then the new worker takes over
// at the next opening and deletes the old build's cache.
//
// The records never pass here: they live in the browser's own storage
// (IndexedDB, localStorage), and in a class on the school server, whose
// answers go past this worker to the network.
'use strict';

var VERSION = '@BUILD_VERSION@';
var CACHE_PREFIX = 'tallybrook-';
var CACHE = CACHE_PREFIX + VERSION;

// The build's files, each with the SHA-256 of its bytes: "name:hash ...".
var KEPT = {};
'@KEPT_FILES@'.split(' ').forEach(function (entry) {
  var parts = entry.split(':');
  KEPT[parts[0]] = parts[1];
});

// The voice's files (read aloud), kept once a page has fetched them, so a
// page that reads aloud reads aloud offline too; never fetched otherwise.
var VOICE = {};
'@VOICE_KEPT@'.split(' ').forEach(function (entry) {
  var parts = entry.split(':');
  if (parts[0]) VOICE[parts[0]] = parts[1];
});

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (byte) {
    return (byte < 16 ? '0' : '') + byte.toString(16);
  }).join('');
}

// Each file is fetched past the browser's HTTP cache and checked against its
// hash: a server caught between two builds gives a file of the other build,
// the installation fails, and the old build goes on serving until the next
// try.
function keep(cache, name) {
  return fetch(new Request(name, { cache: 'no-cache' })).then(function (response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    return response.clone().arrayBuffer().then(function (bytes) {
      return crypto.subtle.digest('SHA-256', bytes);
    }).then(function (digest) {
      if (hex(digest) !== KEPT[name]) throw new Error(name + ' is not of build ' + VERSION);
      return cache.put(name, response);
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(Object.keys(KEPT).map(function (name) { return keep(cache, name); }));
  }).catch(function (error) {
    return caches.delete(CACHE).then(function () { throw error; });
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf(CACHE_PREFIX) === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () {
    // Only pages that no worker serves are taken: the first visit's page
    // (opened from the network, of this build), never a page of another build.
    return self.clients.claim();
  }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return;
  var name = url.pathname.slice(scope.pathname.length);
  // The school server's answers (the class's names, its records, the
  // teacher's calls) are never kept: they always come from the server.
  if (name.indexOf('api/') === 0) return;
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  if (Object.prototype.hasOwnProperty.call(VOICE, name)) {
    event.respondWith(caches.open(CACHE).then(function (cache) {
      return cache.match(name).then(function (kept) {
        return kept || fetch(request).then(function (response) {
          if (response.ok) cache.put(name, response.clone());
          return response;
        });
      });
    }));
    return;
  }
  if (!Object.prototype.hasOwnProperty.call(KEPT, name)) return;   // not the page's: the network
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(name);
  }).then(function (response) {
    return response || fetch(request);
  }));
});

// Which build this worker serves, for whoever asks over a message port.
self.addEventListener('message', function (event) {
  if (event.data === 'version' && event.ports[0]) event.ports[0].postMessage(VERSION);
});
