// SPDX-License-Identifier: GPL-3.0-or-later
// One tab at a time plays a set of records. The tab that plays holds a Web
// Lock while it lives. Another tab says the records are in use; taking over
// asks the playing tab to save and stop, and takes the lock from it when it
// does not answer in time.
//
// stopPlaying() is also how a class's page stops (the child's records
// changed elsewhere): the same notice over the picture, another button.
import { page, state, sayFailure } from './shared.js';
import { silence } from './sound.js';
import { saveNow } from './records.js';
import { showKeys } from './keys.js';

const LOCK_NAME = 'tallybrook-records';
const TAKE_OVER_WAIT = 3000;       // ms the playing tab has to let go before it is made to

const channel = window.BroadcastChannel ? new BroadcastChannel('tallybrook') : null;
const elsewhere = document.getElementById('elsewhere');
const elsewhereText = document.getElementById('elsewhere-text');
const playHere = document.getElementById('play-here');
const startBox = document.getElementById('start');
let releaseLock = null;

// Playing stops here for good: no keys, no sound, the text over the picture
// and a button that loads the page again.
export function stopPlaying(text, buttonText) {
  if (state.stopped) return;
  state.stopped = true;
  showKeys(0);
  silence();
  elsewhereText.textContent = text;
  playHere.textContent = buttonText;
  playHere.onclick = function () { window.location.reload(); };
  elsewhere.hidden = false;
  startBox.hidden = true;
}

function stopHere(saved) {
  if (state.stopped) return;
  page.lock = 'elsewhere';
  stopPlaying(saved ? 'Tallybrook is now playing in another tab. The progress made here is kept.'
                    : 'Tallybrook is now playing in another tab.', 'Play here again');
}

function holdLock(lock) {
  if (!lock) return false;
  page.lock = 'held';
  return new Promise(function (resolve) { releaseLock = resolve; });
}

// Calls then(true) with the lock held, then(false) when another tab holds it.
function takeLock(options, then) {
  if (!navigator.locks) {
    page.lock = 'none';
    then(true);
    return;
  }
  let told = false;
  navigator.locks.request(LOCK_NAME, options, function (lock) {
    told = true;
    then(!!lock);
    return holdLock(lock);
  }).catch(function () {
    // The lock was taken by a tab that could not wait for this one.
    if (told) stopHere(false);
  });
}

// Another tab takes over: this one saves, stops and lets the lock go.
function answerTakeOver() {
  if (!channel) return;
  channel.onmessage = function (event) {
    if (event.data !== 'take-over' || page.lock !== 'held') return;
    saveNow().then(function () { return true; }, function (error) {
      sayFailure('The records could not be kept in this browser.')(error);
      return false;
    }).then(function (saved) {
      stopHere(saved);
      if (releaseLock) releaseLock();
      releaseLock = null;
    });
  };
}

function waitForOtherTab(then) {
  page.lock = 'elsewhere';
  elsewhere.hidden = false;
  startBox.hidden = true;
  playHere.onclick = function () {
    elsewhereText.textContent = 'Taking over from the other tab\u2026';
    let done = false;
    const finish = function () {
      if (done) return;
      done = true;
      elsewhere.hidden = true;
      startBox.hidden = false;
      then();
    };
    if (channel) channel.postMessage('take-over');
    takeLock({}, finish);
    setTimeout(function () { if (!done) takeLock({ steal: true }, finish); }, TAKE_OVER_WAIT);
  };
}

// `then()` once this tab holds the records: at once, or when the adult
// takes over from the tab that plays them.
export function playHereOnly(then) {
  answerTakeOver();
  takeLock({ ifAvailable: true }, function (held) {
    if (held) then();
    else waitForOtherTab(then);
  });
}
