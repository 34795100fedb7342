// SPDX-License-Identifier: GPL-3.0-or-later
// A class's page: the chosen child's records and the school server. Every
// save of the program goes to the server with the version it was based on,
// and the history's new lines after it; the last save is also kept in this
// browser (per class and child), marked unsent until the server has it.
// A save refused as stale stops the play here (env.stop); a save refused
// outright is said in the status line and not sent again. The lease that
// lets one device play a child is taken, renewed and given back here.
// ../class.js shows the names and starts this once a name is tapped.
import * as storage from './storage.js';
import { request, json, NetworkError } from './school_server.js';

var RENEW_MS = 60000;                // the lease is renewed once a minute while playing
var HISTORY_CHECK_MS = 2000;         // how often the history is looked at for new lines
export var RETRY_FIRST_MS = 1000;    // the first retry after a failed send, doubled up to
var RETRY_LAST_MS = 30000;           // ... this
export var ELSEWHERE = 'This name is playing on another device. Finish there first, or ask the teacher.';
var CHANGED = 'Your records were changed on another device or by the teacher, ' +
              'so playing here has stopped. The progress made here since then is not kept. ' +
              'Go back to the names to play on the records as they are now.';
var GUEST = 'Only the progress of the name tapped on the class page goes to the school. ' +
            'To play as yourself, end the program and tap your own name.';

var readKept = storage.readJson;
var writeKept = storage.writeJson;

// The records of the child whose name was tapped, kept and sent. `shared`
// is what the tests read (window.tallybrook.classMode); setStatus(text) is
// the page's status line; env is the page's (../class.js says what it gives).
export function childRecords(api, shared, env, setStatus) {
  var keptKey = null;         // localStorage: the child's last save {base, bytes, unsent, history}
  var pending = null;         // records bytes not yet acknowledged
  var history = '';           // history lines not yet acknowledged
  var historyRead = 0;        // bytes of the history file already taken into `history`
  var sending = null;         // the send under way (a promise)
  var retryMs = RETRY_FIRST_MS;
  var retryTimer = 0;
  var renewTimer = 0;
  var historyTimer = 0;
  var lastBytes = null;       // the records as last saved or loaded

  function childApi() {
    return api + '/children/' + shared.child;
  }

  function choose(child) {
    shared.child = child.child;
    keptKey = 'tallybrook-class-' + shared.code + '-child-' + child.child;
  }

  // A record in place 2 or 3 of the file is a name typed at this device's
  // sign-in (the file came with them empty).
  function typedAName(bytes) {
    var RECORD = 508;
    var table = [];
    for (var i = 0; i < bytes.length && table.length < 3 * RECORD; ++i) {
      if (bytes[i] === 13 && bytes[i + 1] === 10) continue;   // the file's line ends: 0x0A is kept
      table.push(bytes[i]);
    }
    return table.length >= 3 * RECORD && (table[RECORD] !== 0 || table[2 * RECORD] !== 0);
  }

  function takeLease() {
    return request('POST', childApi() + '/lease', {
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ device: shared.device })
    }).then(function (response) {
      return json(response).then(function (answer) {
        if (response.status === 409) return { refused: true };
        if (!response.ok) throw new NetworkError(answer.error || 'the server answered ' + response.status);
        shared.lease = answer.lease;
        return { version: answer.version };
      });
    });
  }

  // The server's records of the child, with their version.
  function fetchRecords() {
    return request('GET', childApi() + '/records', {
      headers: { 'Tallybrook-Lease': shared.lease }
    }).then(function (response) {
      if (!response.ok) throw new NetworkError('the server answered ' + response.status);
      var version = parseInt(response.headers.get('Tallybrook-Version'), 10);
      return response.arrayBuffer().then(function (buffer) {
        return { version: version, bytes: new Uint8Array(buffer) };
      });
    });
  }

  // This browser's last save of the child ({base, bytes, unsent, history}), or null.
  function kept() {
    return readKept(keptKey);
  }

  // Records and history lines this browser has and the server has not.
  function resume(bytes, lines) {
    pending = bytes;
    history = lines || '';
  }

  function play(bytes) {
    shared.playing = true;
    lastBytes = bytes;
    keep();
    if (pending || history) send();
    renewTimer = setInterval(renew, RENEW_MS);
    historyTimer = setInterval(takeHistory, HISTORY_CHECK_MS);
    window.addEventListener('online', sendSoon);
  }

  function keep() {
    var bytes = pending;
    if (!bytes && keptKey) {
      var kept = readKept(keptKey);
      if (kept && !kept.unsent && kept.base === shared.base) return;
    }
    if (!bytes) bytes = env.currentRecords();
    if (!bytes) return;
    writeKept(keptKey, { base: shared.base, bytes: storage.toBase64(bytes), unsent: pending !== null || history !== '',
                         history: history });
    shared.unsent = pending !== null || history !== '';
  }

  // The history file's complete new lines join those waiting to be sent.
  function takeHistory() {
    if (!shared.playing) return;
    var bytes = env.readHistory();
    if (!bytes || bytes.length <= historyRead) return;
    var end = bytes.length;
    while (end > historyRead && bytes[end - 1] !== 10) --end;
    if (end === historyRead) return;
    history += new TextDecoder().decode(bytes.subarray(historyRead, end));
    historyRead = end;
    keep();
    send();
  }

  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  function saved(bytes) {
    if (!shared.playing || same(bytes, lastBytes)) return;
    lastBytes = bytes;
    pending = bytes;
    if (typedAName(bytes)) setStatus(GUEST);
    keep();
    send();
  }

  function sendSoon() {
    if (retryTimer) clearTimeout(retryTimer);
    retryTimer = 0;
    retryMs = RETRY_FIRST_MS;
    send();
  }

  function retry() {
    if (retryTimer || shared.stopped) return;
    retryTimer = setTimeout(function () {
      retryTimer = 0;
      send();
    }, retryMs);
    retryMs = Math.min(retryMs * 2, RETRY_LAST_MS);
    shared.retryMs = retryMs;
  }

  function stopPlaying(text) {
    if (shared.stopped) return;
    shared.stopped = text;
    shared.playing = false;
    clearInterval(renewTimer);
    clearInterval(historyTimer);
    if (retryTimer) clearTimeout(retryTimer);
    setStatus('');
    // Records the server refused as stale can never be sent; the child is
    // free for the device that plays on its records as they are now.
    if (text === CHANGED) {
      storage.remove(keptKey);
      release();
    }
    env.stop(text);
  }

  // With no lease (it was never taken, or it lapsed while the server was
  // away) the lease is taken first: the server's version must still be the
  // one this device's records grew from.
  function withLease() {
    if (shared.lease) return Promise.resolve(true);
    return takeLease().then(function (taken) {
      if (taken.refused) {
        stopPlaying(ELSEWHERE);
        return false;
      }
      if (taken.version !== shared.base) {
        stopPlaying(CHANGED);
        return false;
      }
      return true;
    });
  }

  function putRecords(bytes) {
    return request('PUT', childApi() + '/records', {
      headers: { 'Tallybrook-Lease': shared.lease, 'Tallybrook-Base-Version': String(shared.base),
                 'Content-Type': 'application/octet-stream' },
      body: bytes
    }).then(function (response) {
      return json(response).then(function (answer) {
        if (response.status === 423) {
          shared.lease = null;   // lapsed: taken again on the next try
          throw new NetworkError('the lease had lapsed');
        }
        if (response.status === 409) {
          stopPlaying(CHANGED);
          return false;
        }
        if (!response.ok) {
          // A save the server refuses is not sent again and again; the
          // server says why in words.
          setStatus(answer.error || ('The school server did not keep this save (' + response.status + ').'));
          if (pending === bytes) pending = null;
          return true;
        }
        shared.base = answer.version;
        shared.sent += 1;
        if (pending === bytes) pending = null;
        return true;
      });
    });
  }

  function postHistory(text) {
    return request('POST', childApi() + '/history', {
      headers: { 'Tallybrook-Lease': shared.lease, 'Content-Type': 'text/plain; charset=utf-8' },
      body: text
    }).then(function (response) {
      if (response.status === 423) {
        shared.lease = null;
        throw new NetworkError('the lease had lapsed');
      }
      history = history.slice(text.length);
      shared.historySent += 1;
      return true;
    });
  }

  // One send at a time; a send asked for meanwhile follows it.
  function send() {
    if (sending) return sending.then(function () { return send(); });
    if (shared.stopped || (!pending && !history)) return Promise.resolve();
    var bytes = pending;
    var lines = history;
    sending = withLease().then(function (ok) {
      if (ok && bytes) return putRecords(bytes);
      return ok;
    }).then(function (ok) {
      if (ok && lines) return postHistory(lines);
      return ok;
    }).then(function () {
      sending = null;
      retryMs = RETRY_FIRST_MS;
      if (shared.stopped) return;
      if (shared.offline) {
        shared.offline = false;
        setStatus('');
      }
      keep();
    }, function () {
      sending = null;
      shared.failedSends += 1;
      shared.offline = true;
      keep();
      setStatus('Not connected to the school server: progress is kept on this device and sent when it answers.');
      retry();
    });
    return sending;
  }

  function renew() {
    if (!shared.playing || sending) return;
    if (!shared.lease || pending || history) {
      send();
      return;
    }
    takeLease().then(function (taken) {
      if (taken.refused) stopPlaying(ELSEWHERE);
    }, function () { /* the next minute tries again */ });
  }

  function release() {
    if (!shared.lease) return;
    var lease = shared.lease;
    shared.lease = null;
    request('DELETE', childApi() + '/lease', {
      headers: { 'Tallybrook-Lease': lease }
    }).catch(function () { /* it lapses by itself */ });
  }

  // The program has ended: the last save is sent, then the child is free.
  function ended() {
    if (!shared.playing) return;
    clearInterval(renewTimer);
    takeHistory();
    send().then(function () {
      shared.playing = false;
      clearInterval(historyTimer);
      if (!pending && !history) release();
    });
  }

  // The page is closed: what is unsent goes with the page's last
  // requests; the child is freed only when nothing is left to send after
  // them (otherwise the lease lapses by itself).
  function leaving() {
    if (!shared.playing) {
      release();
      return;
    }
    takeHistory();
    if (!pending && !history) {
      release();
      return;
    }
    if (!sending) send();
  }

  return { choose: choose, takeLease: takeLease, fetchRecords: fetchRecords, kept: kept, resume: resume,
           play: play, retry: retry, saved: saved, ended: ended, leaving: leaving, takeHistory: takeHistory };
}
