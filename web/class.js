// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a class: opened at /?class=CODE from the school server, it
// shows the class's names as large buttons; a child taps their own, the page
// takes that child's lease (one device plays a child at a time, and every
// child of the class can play at once), loads a records file whose first
// record is that child, so the program's sign-in asks about them first, and
// the program runs on it as always. The file's other two places are empty:
// a child who answers "n" types a name and plays under it on this device,
// and the page says that only the tapped child's progress goes to the school.
//
// Every save of the program goes to the server with the version it was
// based on, and the history's new lines after it. The last save is also kept
// in this browser (per class and child), marked unsent until the server has
// it: with the server out of reach the child plays on, and the page sends
// the records when it answers again. A save refused as stale (the child's
// record was changed on another device or by the teacher) stops the play
// here: the records are never merged. A save the server refuses outright
// (a change only the teacher makes) is said on the page and not sent again.
//
// The page (page/in_class.js) starts it with start(code, env); env gives
// every part of the page this file uses:
//   say(text)                  a message on the page
//   recordsFileOk(bytes)       the program's own check of a records file
//   openSound()                the tap on a name lets the sound start
//   begin(bytes)               the records are chosen: run the program on them
//   stop(text)                 stop playing and show the text, with a way
//                              back to the names
//   currentRecords()           the records file's bytes as the program last
//                              wrote them (or null before it is loaded)
//   readHistory()              the history file's bytes so far (or null)
// and the answer has saved(bytes) (the program saved), ended(), leaving(),
// takeHistory() and shared (what the tests read).
// The browser's storage is page/storage.js, the page's own.
import * as storage from './page/storage.js';

var RENEW_MS = 60000;          // the lease is renewed once a minute while playing
var HISTORY_CHECK_MS = 2000;   // how often the history is looked at for new lines
var RETRY_FIRST_MS = 1000;     // the first retry after a failed send, doubled up to
var RETRY_LAST_MS = 30000;     // ... this
var ELSEWHERE = 'This name is playing on another device. Finish there first, or ask the teacher.';
var CHANGED = 'Your records were changed on another device or by the teacher, ' +
              'so playing here has stopped. The progress made here since then is not kept. ' +
              'Go back to the names to play on the records as they are now.';
var GUEST = 'Only the progress of the name tapped on the class page goes to the school. ' +
            'To play as yourself, end the program and tap your own name.';

// A failed fetch (no network, no server) and a server error are the same
// to the page: it tries again later.
function NetworkError(text) { this.message = text; }

// Every change goes out with keepalive: one made as the page closes (the
// program's last save) still reaches the server.
function request(method, url, options) {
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

function json(response) {
  return response.json().catch(function () { return {}; });
}

function deviceId() {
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

var readKept = storage.readJson;
var writeKept = storage.writeJson;

export function start(code, env) {
  var api = '/api/play/' + encodeURIComponent(code);
  var rosterKey = 'tallybrook-class-' + code;
  var device = deviceId();
  var view = document.getElementById('class-page');
  var title = document.getElementById('class-name');
  var grid = document.getElementById('class-names');
  var note = document.getElementById('class-note');
  var back = document.getElementById('class-back');
  var status = document.getElementById('class-status');

  // What the tests read: window.tallybrook.classMode.
  var shared = {
    code: code, device: device, child: null,
    lease: null, base: null, unsent: false, playing: false,
    sent: 0, historySent: 0, stopped: null, offline: false, retryMs: RETRY_FIRST_MS, failedSends: 0
  };

  var chosen = null;          // the child whose name was tapped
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

  function setStatus(text) {
    status.textContent = text;
    status.hidden = !text;
  }

  // --- The names -----------------------------------------------------------

  function showNames(data) {
    title.textContent = data['class'];
    document.title = data['class'] + ' \u2013 Tallybrook 1+2';
    grid.textContent = '';
    var children = data.children.slice().sort(function (a, b) {
      return a.first.localeCompare(b.first) || a.last.localeCompare(b.last);
    });
    children.forEach(function (child) {
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'name';
      var first = document.createElement('span');
      // A long name is set smaller, to stay whole on a phone.
      first.className = child.first.length > 10 ? 'first long' : 'first';
      first.textContent = child.first;
      var last = document.createElement('span');
      last.className = child.last.length > 14 ? 'last long' : 'last';
      last.textContent = child.last;
      b.appendChild(first);
      b.appendChild(last);
      b.addEventListener('click', function () { choose(child); });
      grid.appendChild(b);
    });
    if (children.length === 0) note.textContent = 'There are no names in this class yet.';
  }

  function openNames() {
    view.hidden = false;
    back.hidden = true;
    note.textContent = '';
    request('GET', api).then(function (response) {
      if (response.status === 404) {
        note.textContent = 'There is no class at this address. Ask the teacher for the class\'s address.';
        return null;
      }
      if (!response.ok) throw new NetworkError('the server answered ' + response.status);
      return response.json();
    }).then(function (data) {
      if (!data) return;
      writeKept(rosterKey, data);
      showNames(data);
    }).catch(function () {
      // No server: the names this browser saw last, to play on its own copy.
      var kept = readKept(rosterKey);
      if (kept && kept.children) {
        showNames(kept);
        note.textContent = 'The school server cannot be reached. Progress is kept on this device and sent later.';
      } else {
        note.textContent = 'The school server cannot be reached. Try again in a moment.';
        back.hidden = false;
      }
    });
  }

  function backToNames() {
    window.location.reload();
  }
  back.addEventListener('click', backToNames);

  // --- Taking the child's record ---------------------------------------------

  function takeLease() {
    return request('POST', childApi() + '/lease', {
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ device: device })
    }).then(function (response) {
      return json(response).then(function (answer) {
        if (response.status === 409) return { refused: true };
        if (!response.ok) throw new NetworkError(answer.error || 'the server answered ' + response.status);
        shared.lease = answer.lease;
        return { version: answer.version };
      });
    });
  }

  function refused(text) {
    grid.hidden = true;
    note.textContent = text;
    back.hidden = false;
    back.focus();
  }

  function choose(child) {
    if (chosen) return;
    chosen = child;
    shared.child = child.child;
    keptKey = 'tallybrook-class-' + code + '-child-' + child.child;
    note.textContent = 'Loading the records of ' + child.first + '\u2026';
    env.openSound();
    takeLease().then(function (taken) {
      if (taken.refused) return taken;
      return request('GET', childApi() + '/records', {
        headers: { 'Tallybrook-Lease': shared.lease }
      }).then(function (response) {
        if (!response.ok) throw new NetworkError('the server answered ' + response.status);
        var version = parseInt(response.headers.get('Tallybrook-Version'), 10);
        return response.arrayBuffer().then(function (buffer) {
          return { version: version, bytes: new Uint8Array(buffer) };
        });
      });
    }).then(function (got) {
      if (got.refused) {
        chosen = null;
        refused(ELSEWHERE);
      } else {
        playOnline(got.version, got.bytes);
      }
    }, playOffline).catch(function (error) {
      if (window.console) console.warn(error);
      env.say('The records of ' + child.first + ' could not be opened on this device. Go back to the names and try again.');
      back.hidden = false;
    });
  }

  // The server's records, or this browser's unsent save when it was made
  // on the version the server still has.
  function playOnline(version, bytes) {
    var kept = readKept(keptKey);
    shared.base = version;
    if (kept && kept.unsent && kept.base === version && typeof kept.bytes === 'string') {
      var local = storage.fromBase64(kept.bytes);
      if (env.recordsFileOk(local)) {
        bytes = local;
        pending = local;
        history = kept.history || '';
      }
    } else if (kept && kept.unsent) {
      env.say('This device had progress that was never sent, and the records have changed since: the records are the school\'s.');
    }
    play(bytes);
  }

  function playOffline() {
    var kept = readKept(keptKey);
    if (!kept || typeof kept.bytes !== 'string') {
      chosen = null;
      refused('The school server cannot be reached, and this device has no copy of these records. Try again in a moment.');
      return;
    }
    var bytes = storage.fromBase64(kept.bytes);
    shared.base = kept.base;
    shared.lease = null;
    shared.offline = true;
    if (kept.unsent) {
      pending = bytes;
      history = kept.history || '';
    }
    play(bytes);
    setStatus('Not connected to the school server: progress is kept on this device.');
    retry();
  }

  function play(bytes) {
    view.hidden = true;
    shared.playing = true;
    lastBytes = bytes;
    keep();
    if (pending || history) send();
    renewTimer = setInterval(renew, RENEW_MS);
    historyTimer = setInterval(takeHistory, HISTORY_CHECK_MS);
    window.addEventListener('online', sendSoon);
    env.begin(bytes);
  }

  // --- Keeping and sending -------------------------------------------------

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

  openNames();
  return { saved: saved, ended: ended, leaving: leaving, shared: shared, takeHistory: takeHistory };
}
