// SPDX-License-Identifier: GPL-3.0-or-later
// The records in the browser's storage. The records directory lives in
// IndexedDB (the program's files). Each copy of it to the storage is one
// transaction, so the stored records are always a whole file. Each save is
// also kept at once in localStorage (1.5 KB) with a count of saves, which a
// closing tab still finishes; the next start takes whichever copy is newer.
//
// In a class the school server keeps the records (class.js), and this
// browser a copy per child.
import { page, state, say, sayFailure, mayTakeKeys, Module, RECORDS_PATH } from './shared.js';
import * as storage from './storage.js';

const RECORDS_LIMIT = 65536;                     // a larger file is no records file
const KEPT_COPY = 'tallybrook-records-copy';     // localStorage: {saves, bytes (base64)}
const STORED_SAVES = 'tallybrook-records-saves'; // localStorage: saves IndexedDB holds

let classMode = null;

// In a class, saves go to the class (class.js's answer) instead.
export function keepInClass(mode) {
  classMode = mode;
}

export function haveRecordsFile() {
  return Module.FS.analyzePath(RECORDS_PATH).exists;
}

function keptCopy() {
  const copy = storage.readJson(KEPT_COPY);
  if (copy && typeof copy.saves === 'number' && typeof copy.bytes === 'string') return copy;
  return null;
}

// The program has written the records (or the page has): they are kept.
export function store() {
  if (state.stopped) return state.storing;   // another tab plays these records now
  const FS = Module.FS;
  if (classMode) {
    if (haveRecordsFile()) {
      page.saves += 1;
      page.storedSaves = page.saves;
      classMode.saved(FS.readFile(RECORDS_PATH));
    }
    return state.storing;
  }
  if (haveRecordsFile()) {
    page.saves += 1;
    storage.writeJson(KEPT_COPY, { saves: page.saves, bytes: storage.toBase64(FS.readFile(RECORDS_PATH)) });
  }
  const saves = page.saves;
  state.storing = state.storing.then(function () {
    return new Promise(function (resolve, reject) {
      FS.syncfs(false, function (err) {
        if (err) {
          reject(err);
        } else {
          page.storedSaves = saves;
          storage.write(STORED_SAVES, String(saves));
          resolve();
        }
      });
    });
  }).catch(sayFailure('The records could not be kept in this browser.'));
  return state.storing;
}

// At the start: a copy in localStorage newer than IndexedDB's (the tab was
// closed before IndexedDB had it) is put back.
function takeNewerCopy() {
  const copy = keptCopy();
  const stored = parseInt(storage.read(STORED_SAVES) || '0', 10) || 0;
  page.saves = Math.max(stored, copy ? copy.saves : 0);
  page.storedSaves = stored;
  if (!copy || (copy.saves <= stored && haveRecordsFile())) return Promise.resolve();
  let bytes;
  try { bytes = storage.fromBase64(copy.bytes); } catch (e) { return Promise.resolve(); }
  if (!recordsFileOk(bytes)) return Promise.resolve();
  storage.replaceFile(Module.FS, RECORDS_PATH, bytes);
  page.saves = copy.saves - 1;
  return store();
}

// The records as this browser keeps them are read into the program's
// files; then `then()`.
export function readRecords(then) {
  Module.FS.syncfs(true, function (err) {
    if (err) say('This browser keeps no files for the page: progress is lost when it closes.');
    new Promise(function (resolve) { resolve(takeNewerCopy()); })
      .catch(sayFailure('The copy of the records kept in this browser could not be read: the page plays on the stored records.'))
      .then(then);
  });
}

function withBytes(bytes, call) {
  const p = Module._malloc(Math.max(bytes.length, 1));
  Module.HEAPU8.set(bytes, p);
  try { return call(p, bytes.length); } finally { Module._free(p); }
}

// The program's own check of a records file.
export function recordsFileOk(bytes) {
  if (bytes.length > RECORDS_LIMIT) return false;
  return withBytes(bytes, function (p, n) { return Module._web_records_file_ok(p, n) === 1; });
}

// Text the program made (and the page frees).
export function textFromProgram(p) {
  const text = Module.UTF8ToString(p);
  Module._free(p);
  return text;
}

// Who a records file holds, and their levels, as the program reads them.
export function recordsSummary(bytes) {
  return JSON.parse(withBytes(bytes, function (p, n) { return textFromProgram(Module._web_records_summary(p, n)); }));
}

// The program saves the records as they stand (when it is waiting, at
// once), and the page waits until they are kept.
export function saveNow() {
  if (mayTakeKeys()) {
    Module._web_save_records();
    if (Module.tbWake) Module.tbWake();
  }
  return state.storing;
}

// The page hidden or closed while the program runs: it saves the records
// and goes on. The save reaches localStorage before the handler returns.
export function saveWhenHidden() {
  function pageHidden() {
    if (!state.replacing) saveNow();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pageHidden();
  });
  window.addEventListener('pagehide', function () {
    pageHidden();
    if (classMode) classMode.leaving();
  });
}
