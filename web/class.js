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
// That keeping and sending is page/class_records.js's; this file shows the
// names and opens the tapped child's records.
//
// The page (page/in_class.js) starts it with start(code, env); env gives
// every part of the page that this file and page/class_records.js use:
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
import { request, NetworkError, deviceId } from './page/school_server.js';
import { childRecords, ELSEWHERE, RETRY_FIRST_MS } from './page/class_records.js';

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

  function setStatus(text) {
    status.textContent = text;
    status.hidden = !text;
  }

  var records = childRecords(api, shared, env, setStatus);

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

  function refused(text) {
    grid.hidden = true;
    note.textContent = text;
    back.hidden = false;
    back.focus();
  }

  function choose(child) {
    if (chosen) return;
    chosen = child;
    records.choose(child);
    note.textContent = 'Loading the records of ' + child.first + '\u2026';
    env.openSound();
    records.takeLease().then(function (taken) {
      return taken.refused ? taken : records.fetchRecords();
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
    var kept = records.kept();
    shared.base = version;
    if (kept && kept.unsent && kept.base === version && typeof kept.bytes === 'string') {
      var local = storage.fromBase64(kept.bytes);
      if (env.recordsFileOk(local)) {
        bytes = local;
        records.resume(local, kept.history);
      }
    } else if (kept && kept.unsent) {
      env.say('This device had progress that was never sent, and the records have changed since: the records are the school\'s.');
    }
    play(bytes);
  }

  function playOffline() {
    var kept = records.kept();
    if (!kept || typeof kept.bytes !== 'string') {
      chosen = null;
      refused('The school server cannot be reached, and this device has no copy of these records. Try again in a moment.');
      return;
    }
    var bytes = storage.fromBase64(kept.bytes);
    shared.base = kept.base;
    shared.lease = null;
    shared.offline = true;
    if (kept.unsent) records.resume(bytes, kept.history);
    play(bytes);
    setStatus('Not connected to the school server: progress is kept on this device.');
    records.retry();
  }

  function play(bytes) {
    view.hidden = true;
    records.play(bytes);
    env.begin(bytes);
  }

  openNames();
  return { saved: records.saved, ended: records.ended, leaving: records.leaving, shared: shared,
           takeHistory: records.takeHistory };
}
