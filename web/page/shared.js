// SPDX-License-Identifier: GPL-3.0-or-later
// What every part of the page shares: the program (window.Module, which the
// start file fills in before the program's script is loaded), what the
// tests and the measurements read (window.tallybrook), the page's own state
// and its message line.

export const RECORDS_DIR = '/records';
export const RECORDS_NAME = 'TLYBRECS.DAT';
export const RECORDS_PATH = RECORDS_DIR + '/' + RECORDS_NAME;

const params = new URLSearchParams(window.location.search);
export const testing = params.has('test');
export const classCode = params.get('class');
export const adapterAsked = (params.get('adapter') || 'vga').toLowerCase();

// The program, filled in by the start file; the program's script adds FS,
// callMain and the exports to this same object.
export const Module = window.Module = { noInitialRun: true };

export const page = window.tallybrook = {
  readyMs: null,        // the program is loaded and the records read
  startMs: null,        // the program started (after the first key)
  firstFrameMs: null,   // its first picture on the canvas
  status: null,         // its exit status once it has ended
  trace: testing ? [] : null,
  soundLog: [],         // {hz, at}: the speaker's changes as put on the sound graph
  sound: null,
  messages: [],
  keysWanted: 0,        // what the program's reads take now (WantedKeys)
  saves: 0,             // records saves kept in this browser
  storedSaves: 0,       // ... of which IndexedDB holds the last
  scale: null,          // {x, y}: device pixels per picture pixel
  lock: 'none',         // 'held', 'elsewhere', 'none' (no Web Locks)
  persisted: null,
  classMode: null       // in a class: what class.js knows (group, lease, version, unsent)
};

export const state = {
  ready: false, startAsked: false, started: false, ended: false,
  replacing: false, stopped: false, storing: Promise.resolve(),
  runtime: false   // in a class: the program is loaded (its files are in memory)
};

// The program runs and this tab plays: keys, text and settings may go to it.
export function mayTakeKeys() {
  return state.started && !state.ended && !state.stopped;
}

const message = document.getElementById('message');

export function say(text) {
  message.textContent = text;
  page.messages.push(text);
}

// A failure the user is told of, with what went wrong where there is a word for it.
export function sayFailure(text) {
  return function (error) {
    if (window.console) console.warn(text, error);
    say(text);
  };
}
