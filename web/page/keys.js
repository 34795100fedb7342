// SPDX-License-Identifier: GPL-3.0-or-later
// The keys: the keyboard's, and those on the screen. The program says what
// its reads take (tbExpectKeys, WantedKeys bits); the page offers those keys
// to tap, typing the same bytes as the keyboard. A name is typed in a text
// field, so that a tablet's own keyboard comes up.
import { page, say, classCode, mayTakeKeys, Module } from './shared.js';
import { WANT } from './wanted_keys.js';
import { fit } from './screen.js';
import { isReadingAloud } from './voice.js';
import * as storage from './storage.js';

const SHOW_KEYS = 'tallybrook-keys';
export const CLASS_OPTIONS = 'In a class, the teacher changes names, word-problem names and levels on the ' +
                             'class page of the school server.';

const stage = document.getElementById('stage');
const keysPanel = document.getElementById('keys');
const keyGrid = document.getElementById('key-grid');
const keysToggle = document.getElementById('keys-toggle');
const nameForm = document.getElementById('name-form');
const nameField = document.getElementById('name-field');
const optionsButton = document.getElementById('options');

let keysShown = storage.read(SHOW_KEYS) === '1';
let typedInField = '';

// A key's byte (and, for a key with none, its scan code) to the program.
export function typeKey(byte, scan) {
  if (!mayTakeKeys()) return;
  Module._web_type(byte, scan || 0);
}

function keyButton(label, byte, scan, className, title) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = label;
  if (className) b.className = className;
  if (title) b.setAttribute('aria-label', title);
  b.addEventListener('click', function (event) {
    event.preventDefault();
    typeKey(byte, scan);
  });
  keyGrid.appendChild(b);
  return b;
}

function gap() {
  const g = document.createElement('span');
  g.className = 'gap';
  keyGrid.appendChild(g);
}

function buildKeys(want) {
  keyGrid.textContent = '';
  keyGrid.className = '';
  const digits = want & WANT.DIGITS;
  if (digits === WANT.DIGITS) {
    keyGrid.className = 'pad';
    [1, 2, 3, 4, 5, 6, 7, 8, 9].forEach(function (d) { keyButton(String(d), 48 + d); });
    if (want & WANT.BACKSPACE) keyButton('\u232b', 8, 0, 'word', 'Backspace'); else gap();
    keyButton('0', 48);
    if (want & WANT.ENTER) keyButton('OK', 13, 0, 'word', 'Enter'); else gap();
  } else {
    for (let d = 0; d <= 9; ++d) if (digits & (1 << d)) keyButton(String(d), 48 + d);
    if (want & WANT.BACKSPACE) keyButton('\u232b', 8, 0, 'word', 'Backspace');
    if (want & WANT.ENTER) keyButton('OK', 13, 0, 'word', 'Enter');
  }
  if (want & WANT.YES_NO) {
    keyButton('Yes', 121, 0, 'word');
    keyButton('No', 110, 0, 'word');
  }
  if (want & WANT.UP_DOWN) {
    keyButton('\u25b2', 0, 72, '', 'Up');
    keyButton('\u25bc', 0, 80, '', 'Down');
  }
  if (want & WANT.LEFT_RIGHT) {
    keyButton('\u25c0', 0, 75, '', 'Left');
    keyButton('\u25b6', 0, 77, '', 'Right');
  }
  if (want & WANT.PAGES) {
    keyButton('Pg\u2191', 0, 73, 'word', 'Page up');
    keyButton('Pg\u2193', 0, 81, 'word', 'Page down');
  }
  if (want & WANT.Q) keyButton('Q', 113, 0, 'word', 'Q: quit');
  if (want & (WANT.SPACE | WANT.ANY)) keyButton(want & WANT.SPACE ? 'Space' : 'Go on', 32, 0, 'wide');
  if (want & WANT.ESC) keyButton('Esc', 27, 0, 'wide word', 'Escape');
  // F1 says the last question again wherever the program waits for a key.
  if (isReadingAloud() && want !== 0) keyButton('Say again', 0, 59, 'wide word', 'Say the question again (F1)');
}

// What the program's reads take now (tbExpectKeys); 0 takes the keys away.
export function showKeys(want) {
  page.keysWanted = want;
  // The teacher options are for adults: their key is in the adults' menu.
  optionsButton.disabled = (want & WANT.OPTIONS) === 0;
  buildKeys(want);
  const text = (want & WANT.TEXT) !== 0;
  if (text && nameForm.hidden) {
    nameField.value = '';
    typedInField = '';
  }
  nameForm.hidden = !text;
  if (!text && document.activeElement === nameField) nameField.blur();
  const before = keysPanel.hidden;
  keysPanel.hidden = !keysShown || want === 0;
  if (before !== keysPanel.hidden) fit();
}

export function toggleKeysShown() {
  setKeysShown(!keysShown);
}

function setKeysShown(on) {
  keysShown = on;
  keysToggle.setAttribute('aria-pressed', on ? 'true' : 'false');
  storage.write(SHOW_KEYS, on ? '1' : '0');
  showKeys(page.keysWanted);
}

// Keys of the keyboard go to the program, except in the page's own fields
// and dialogs.
function onKey(event) {
  if (!mayTakeKeys()) return;
  const t = event.target;
  if (t === nameField || (t && t.closest && t.closest('dialog, details'))) return;
  // A held key repeats: only its first press is a key, as on the desktop. A
  // child holding Esc means Esc once. The repeats do nothing else either
  // (a held space bar must not scroll the page under the child).
  if (event.repeat) {
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    return;
  }
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
  // In a class the teacher options are the teacher's, on the class page:
  // a device keeps only the progress that playing makes.
  if (classCode && event.altKey && event.key === 'F9') {
    event.preventDefault();
    say(CLASS_OPTIONS);
    return;
  }
  if (Module.ccall('web_key', 'number', ['string', 'string', 'number'], [event.code, event.key, modifiers])) {
    event.preventDefault();
  }
}

export function listenForKeys() {
  keysToggle.setAttribute('aria-pressed', keysShown ? 'true' : 'false');

  // The first touch shows the keys (a tablet has no keyboard).
  window.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'mouse' && !keysShown) setKeysShown(true);
  }, true);

  // A tap on the picture is the "any key" of a notice.
  stage.addEventListener('click', function () {
    if (page.keysWanted & WANT.ANY) typeKey(32);
  });

  // The text field types what changed in it: the characters after the part
  // both texts share, after a Backspace for each one taken away. A tablet's
  // keyboard that reports no keys (only the text) types so too.
  nameField.addEventListener('input', function () {
    const now = nameField.value;
    let same = 0;
    while (same < now.length && same < typedInField.length && now[same] === typedInField[same]) ++same;
    for (let i = typedInField.length; i > same; --i) typeKey(8);
    const added = now.slice(same);
    if (added && mayTakeKeys()) Module.ccall('web_type_text', null, ['string'], [added]);
    typedInField = now;
  });
  nameForm.addEventListener('submit', function (event) {
    event.preventDefault();
    typeKey(13);
    nameField.value = '';
    typedInField = '';
  });

  window.addEventListener('keydown', onKey);
}
