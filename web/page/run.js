// SPDX-License-Identifier: GPL-3.0-or-later
// The program's run: loaded, it waits for the first key or tap (the browser
// lets sound start then), makes the first records on a first visit, runs,
// and says when it has ended.
import { page, state, say, sayFailure, classCode, Module } from './shared.js';
import { openSound } from './sound.js';
import { isReadingAloud, warmVoice } from './voice.js';
import { store, haveRecordsFile } from './records.js';
import { showKeys } from './keys.js';
import { languageArguments } from './language.js';

const startBox = document.getElementById('start');
const startText = document.getElementById('start-text');
let adapter = 'vga';
let classMode = null;

export function runWith(chosenAdapter, mode) {
  adapter = chosenAdapter;
  classMode = mode;
  window.addEventListener('keydown', onStartKey, true);
  startBox.addEventListener('click', function (event) {
    event.stopPropagation();
    if (state.ended) window.location.reload();
    else askStart();
  });
}

function onStartKey(event) {
  if (classCode && !state.ready) return;   // the keys are the name buttons'
  if (event.ctrlKey || event.metaKey || /^F1[12]$/.test(event.key)) return;
  if (event.target && event.target.closest && event.target.closest('dialog, details')) return;
  event.preventDefault();
  askStart();
}

// The first key or tap: the browser lets sound start now.
export function askStart() {
  if (state.startAsked || state.stopped) return;
  state.startAsked = true;
  openSound();
  if (state.ready) begin();
  else startText.textContent = 'Loading\u2026';
}

function startPrompt() {
  const touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  return touch ? 'Tap to start' : 'Press a key to start';
}

// The program is loaded and its records are in place.
export function ready() {
  state.ready = true;
  page.readyMs = performance.now();
  if (state.startAsked) begin();
  else startText.textContent = startPrompt();
}

function begin() {
  window.removeEventListener('keydown', onStartKey, true);
  startBox.hidden = true;
  setTimeout(run, 0);
}

function run() {
  if (haveRecordsFile()) {
    runProgram();
    return;
  }
  // The first visit: three fresh records. Writing them waits for the
  // browser's storage, so the program's first run ends later; the file
  // is there once it has.
  Module.callMain(['--new-records'].concat(languageArguments()));
  let tries = 0;
  (function waitForRecords() {
    if (haveRecordsFile()) {
      store().then(runProgram).catch(sayFailure('The program could not be started.'));
    } else if (++tries < 500) {
      setTimeout(waitForRecords, 10);
    } else {
      say('The records could not be made in this browser.');
    }
  })();
}

function runProgram() {
  state.started = true;
  page.startMs = performance.now();
  const speech = isReadingAloud();
  if (speech) warmVoice();
  const args = ['--adapter', adapter].concat(languageArguments());
  Module.callMain(speech ? args.concat(['--speech']) : args);
}

// The program has ended (tbEnded) with its exit status.
export function ended(status) {
  state.ended = true;
  page.storedAtEnd = page.storedSaves === page.saves;
  page.status = status;
  if (classMode) classMode.ended();
  showKeys(0);
  startText.textContent = status === 0 ? 'Goodbye! Press a key to play again.'
                                       : 'The program has stopped. Press a key to start again.';
  startBox.hidden = false;
  setTimeout(function () {
    window.addEventListener('keydown', function (event) {
      if (event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      window.location.reload();
    }, true);
  }, 300);
}
