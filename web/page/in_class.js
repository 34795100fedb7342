// SPDX-License-Identifier: GPL-3.0-or-later
// The page as a class's page on the school server (?class=CODE): class.js
// shows the names and keeps the chosen child's records with the server;
// this gives it what it needs of the page (its env, documented there).
import { page, state, say, Module, RECORDS_PATH } from './shared.js';
import { start as startClassPage } from '../class.js';
import { fit } from './screen.js';
import { openSound } from './sound.js';
import { keepInClass, recordsFileOk } from './records.js';
import { stopPlaying } from './lock.js';
import { askStart } from './run.js';
import { hideForClass } from './menu.js';

const play = document.getElementById('play');
const startBox = document.getElementById('start');
let classRecords = null;   // the group's records, once chosen

// The group's records are chosen: once the program is loaded, it runs on
// them (the tap on the name let the sound start).
function classBegin(bytes) {
  classRecords = bytes;
  if (!state.runtime) return;
  Module.FS.writeFile(RECORDS_PATH, bytes);
  state.ready = true;
  page.readyMs = performance.now();
  startBox.hidden = false;
  askStart();
}

function fileIfLoaded(path) {
  return state.runtime && Module.FS.analyzePath(path).exists ? Module.FS.readFile(path) : null;
}

export function startClass(code) {
  play.hidden = true;
  hideForClass();
  const classMode = startClassPage(code, {
    say: say,
    recordsFileOk: function (bytes) { return state.runtime ? recordsFileOk(bytes) : bytes.length <= 4096; },
    openSound: openSound,
    begin: function (bytes) {
      play.hidden = false;
      fit();
      classBegin(bytes);
    },
    stop: function (text) { stopPlaying(text, 'Back to the names'); },
    currentRecords: function () { return fileIfLoaded(RECORDS_PATH); },
    readHistory: function () { return fileIfLoaded(RECORDS_PATH + '.history'); }
  });
  keepInClass(classMode);
  page.classMode = classMode.shared;
  return classMode;
}

// The program is loaded: it runs on the records once a name is chosen.
export function programLoaded() {
  state.runtime = true;
  if (classRecords) classBegin(classRecords);
}
