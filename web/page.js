// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the program: it wires the parts (page/) together and
// loads the program. The parts: the screen on the canvas (screen.js), the
// sound (sound.js), read aloud (voice.js), the browser's storage
// (storage.js) and the records kept in it (records.js), one tab at a time
// (lock.js), the keys (keys.js), the records' download and load
// (dialogs.js), the buttons and the adults' menu (menu.js), the program's
// start and end (run.js) and a class's page (in_class.js with ../class.js).
//
// The page address chooses the adapter: ?adapter=cga (vga, ega, egamono,
// cga, hercules, ibm8514; VGA when none is given). With ?test the program's
// trace lines are kept in window.tallybrook.trace for the browser tests.
//
// The records are kept twice: in IndexedDB (the program's files) and, at
// once and in one step, in localStorage with a count of saves, so that a
// save made as the tab closes is never lost to an unfinished IndexedDB copy.
// The next start takes the newer of the two. One tab plays a set of records
// at a time (a Web Lock); another says so and offers to take over.
//
// With ?class=CODE the page is a class's page on the school server
// (class.js): the child taps their name, and the records are the group's on
// the server, kept in memory here and sent after every save.
import { page, state, say, classCode, adapterAsked, Module, RECORDS_DIR } from './page/shared.js';
import { watchSize, show, toggleFullscreen } from './page/screen.js';
import { speaker, setMuted, isMuted } from './page/sound.js';
import { sayAloud, stopSpeech, showReadAloud, onReadAloudChange } from './page/voice.js';
import { store, readRecords, saveWhenHidden } from './page/records.js';
import { playHereOnly } from './page/lock.js';
import { showKeys, listenForKeys } from './page/keys.js';
import { wireButtons } from './page/menu.js';
import { runWith, ready, ended } from './page/run.js';
import { startClass, programLoaded } from './page/in_class.js';

const ADAPTERS = ['vga', 'ega', 'egamono', 'cga', 'hercules', 'ibm8514'];
const adapter = ADAPTERS.indexOf(adapterAsked) < 0 ? 'vga' : adapterAsked;

watchSize();
setMuted(isMuted());
showReadAloud();
onReadAloudChange(function () { showKeys(page.keysWanted); });
listenForKeys();
saveWhenHidden();
wireButtons();
const classMode = classCode ? startClass(classCode) : null;
runWith(adapter, classMode);

if (adapter !== adapterAsked) {
  say('There is no adapter "' + adapterAsked + '"; the page shows VGA. The adapters are ' +
      ADAPTERS.join(', ') + '.');
}

Object.assign(Module, {
  print: function (text) { console.log(text); },
  printErr: function (text) {
    console.warn(text);
    say(text);
  },
  onRuntimeInitialized: function () {
    const FS = Module.FS;
    FS.mkdir(RECORDS_DIR);
    if (classCode) {
      FS.chdir(RECORDS_DIR);
      programLoaded();
      return;
    }
    FS.mount(FS.filesystems.IDBFS, {}, RECORDS_DIR);
    FS.chdir(RECORDS_DIR);
    playHereOnly(function () { readRecords(ready); });
  },
  tbShow: show,
  tbSpeaker: speaker,
  tbStore: store,
  tbStored: function () { return state.storing; },
  tbEnded: ended,
  tbMute: setMuted,
  tbToggleFullscreen: toggleFullscreen,
  tbExpectKeys: showKeys,
  tbSay: sayAloud,
  tbStopSpeech: stopSpeech,
  tbTrace: page.trace,
  tbWake: null
});

// The program's script, once Module is ready for it (it reads Module as it
// loads); index.html has already started fetching it.
const program = document.createElement('script');
program.src = 'tallybrook.js';
program.onerror = function () { say('The program could not be loaded: load the page again.'); };
document.body.appendChild(program);
