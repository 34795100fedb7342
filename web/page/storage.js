// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's small storage, for the page, the class page (class.js) and
// whoever else keeps a setting: localStorage for what outlives the tab,
// sessionStorage for what lives as long as the tab. A browser that keeps
// nothing (private windows, storage switched off, full) reads as empty, and
// a write says whether it was kept; nothing here throws.
//
// And the records' own bytes: text for the storage, and the one way the
// page replaces the records file, so that the file is always whole.

function area(kind) {
  try { return window[kind]; } catch (e) { return null; }
}

function readFrom(kind, key) {
  try { return area(kind).getItem(key); } catch (e) { return null; }
}

function writeTo(kind, key, value) {
  try {
    area(kind).setItem(key, value);
    return true;
  } catch (e) {
    return false;
  }
}

export function read(key) { return readFrom('localStorage', key); }
export function write(key, value) { return writeTo('localStorage', key, value); }
export function remove(key) {
  try { area('localStorage').removeItem(key); } catch (e) { /* nothing kept */ }
}

// A value kept as JSON, null when there is none or it is not JSON.
export function readJson(key) {
  try { return JSON.parse(read(key)); } catch (e) { return null; }
}
export function writeJson(key, value) { return write(key, JSON.stringify(value)); }

export function readForTab(key) { return readFrom('sessionStorage', key); }
export function writeForTab(key, value) { return writeTo('sessionStorage', key, value); }

export function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

export function fromBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// The records file replaced by `bytes` in the program's files (FS): written
// beside it and renamed over it, so that it is never half written.
export function replaceFile(FS, path, bytes) {
  FS.writeFile(path + '.new', bytes);
  FS.rename(path + '.new', path);
}
