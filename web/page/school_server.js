// SPDX-License-Identifier: GPL-3.0-or-later
// A class's page and the school server: its requests, and this tab's name
// for itself there (one tab is one device).
import * as storage from './storage.js';

// A failed fetch (no network, no server) and a server error are the same
// to the page: it tries again later.
export function NetworkError(text) { this.message = text; }

// Every change goes out with keepalive: one made as the page closes (the
// program's last save) still reaches the server.
export function request(method, url, options) {
  options = options || {};
  var init = { method: method, headers: options.headers || {}, cache: 'no-store', keepalive: method !== 'GET' };
  if (options.body !== undefined) init.body = options.body;
  return fetch(url, init).then(function (response) {
    if (response.status >= 500) throw new NetworkError('the server answered ' + response.status);
    return response;
  }, function (error) {
    throw new NetworkError(String(error));
  });
}

export function json(response) {
  return response.json().catch(function () { return {}; });
}

export function deviceId() {
  // One tab is one device: a reload of the tab keeps its lease.
  var id = storage.readForTab('tallybrook-device');
  if (!id) {
    var bytes = new Uint8Array(12);
    crypto.getRandomValues(bytes);
    id = Array.prototype.map.call(bytes, function (b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
    storage.writeForTab('tallybrook-device', id);   // else one id for this visit
  }
  return id;
}
