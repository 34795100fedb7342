// SPDX-License-Identifier: GPL-3.0-or-later
// The page as an app: the service worker that keeps the page's files for
// opening with no network (sw.js), and persistent storage, so that the
// browser does not clear a child's records when space runs short.
//
// What happened is kept in window.tallybrookApp, and the storage answer in
// window.tallybrook.persisted as well once the page has made it: true or
// false, null where the browser cannot say.
(function () {
  'use strict';

  var app = window.tallybrookApp = {
    serviceWorker: null,   // 'registered', 'unavailable' or the error's text
    persisted: null
  };

  function registerWorker() {
    // Only served pages (https, or this machine) may have a worker.
    if (!('serviceWorker' in navigator) || !window.isSecureContext) {
      app.serviceWorker = 'unavailable';
      return;
    }
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then(function () {
      app.serviceWorker = 'registered';
    }, function (error) {
      app.serviceWorker = String(error);
    });
  }

  function noteStorage(persisted) {
    app.persisted = persisted;
    if (window.tallybrook) window.tallybrook.persisted = persisted;
  }

  // Asked once a visit, and only while the storage is not yet persistent: a
  // browser that asks its user does so once, and one that decides by itself
  // (by how the page is used, or installed) may say yes on a later visit.
  function askPersistentStorage() {
    var storage = navigator.storage;
    if (!storage || !storage.persisted || !storage.persist) {
      noteStorage(null);
      return;
    }
    storage.persisted().then(function (already) {
      return already || storage.persist();
    }).then(function (persisted) {
      noteStorage(persisted === true);
    }, function () {
      noteStorage(null);
    });
  }

  // After the page has loaded: the worker's copying of the files then never
  // competes with the program's own download on a first visit.
  function start() {
    registerWorker();
    askPersistentStorage();
  }
  if (document.readyState === 'complete') start();
  else window.addEventListener('load', start);
})();
