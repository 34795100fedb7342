// SPDX-License-Identifier: GPL-3.0-or-later
// The records out of the browser and back: a download (the file the
// desktop program reads), the progress report, and a records file loaded in
// place of this browser's after a question that shows what it holds.
import { page, state, say, sayFailure, Module, RECORDS_NAME, RECORDS_PATH } from './shared.js';
import { store, saveNow, haveRecordsFile, recordsFileOk, recordsSummary, textFromProgram } from './records.js';
import * as storage from './storage.js';

const LAST_DOWNLOAD = 'tallybrook-last-download';

function giveFile(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type: type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
}

function haveRecords() {
  if (!state.ready || !haveRecordsFile()) {
    say('There are no records yet: start the program first.');
    return false;
  }
  return true;
}

export function downloadRecords() {
  if (!haveRecords()) return;
  saveNow().then(function () {
    giveFile(Module.FS.readFile(RECORDS_PATH), RECORDS_NAME, 'application/octet-stream');
    storage.write(LAST_DOWNLOAD, new Date().toISOString());
    showLastDownload();
  }).catch(sayFailure('The records could not be downloaded.'));
}

export function showLastDownload() {
  const when = storage.read(LAST_DOWNLOAD);
  const text = document.getElementById('last-download');
  text.textContent = when ? 'Last downloaded: ' + new Date(when).toLocaleString()
                          : 'The records have not been downloaded from this browser yet.';
}

export function report(csv) {
  if (!haveRecords()) return;
  saveNow().then(function () {
    const text = textFromProgram(Module.ccall('web_report', 'number', ['string', 'number'], [RECORDS_PATH, csv ? 1 : 0]));
    if (csv) {
      giveFile(text, 'tallybrook-report.csv', 'text/csv');
      return;
    }
    const url = URL.createObjectURL(new Blob([text], { type: 'text/html' }));
    page.reportUrl = url;
    if (!window.open(url, '_blank')) say('The report was kept from opening: allow this page to open windows.');
  }).catch(sayFailure('The report could not be made.'));
}

// The table of what a records file holds: a column per child, a row per
// activity; the levels outside their activities are listed.
function fillTable(table, summary) {
  table.textContent = '';
  const outside = [];
  if (summary.students.length === 0) return outside;
  const head = table.insertRow();
  const th = document.createElement('th');
  th.textContent = 'Activity';
  head.appendChild(th);
  summary.students.forEach(function (student) {
    const cell = document.createElement('th');
    cell.textContent = student.name;
    head.appendChild(cell);
  });
  summary.students[0].levels.forEach(function (row, i) {
    const tr = table.insertRow();
    tr.insertCell().textContent = row.activity;
    summary.students.forEach(function (student) {
      const level = student.levels[i];
      const cell = tr.insertCell();
      cell.textContent = level.level > level.top ? 'done' : 'level ' + level.level;
      if (level.outside) {
        cell.className = 'outside';
        outside.push(student.name + ' (' + level.activity + ': ' + level.level + ')');
      }
    });
  });
  return outside;
}

// Asks before the records of this browser give way to a file: what the
// file holds, and a warning for levels outside their activities' tables.
function askToLoad(file, bytes) {
  const dialog = document.getElementById('load-dialog');
  const summary = recordsSummary(bytes);
  const outside = fillTable(document.getElementById('load-table'), summary);
  const names = summary.students.map(function (s) { return s.name; });
  const question = document.getElementById('load-question');
  question.textContent =
    '"' + file.name + '" holds ' + (names.length ? 'the records of ' + names.join(', ') : 'no children\'s records') +
    '. Replace the records kept in this browser with it?';
  document.getElementById('load-warning').textContent = outside.length
    ? 'Some levels lie outside their activities: ' + outside.join('; ') + '.' : '';
  page.loadQuestion = question.textContent;
  dialog.returnValue = '';
  dialog.onclose = function () {
    if (dialog.returnValue === 'replace') replaceRecords(file, bytes);
    else say('The records kept in this browser are unchanged.');
  };
  dialog.showModal();
}

function replaceRecords(file, bytes) {
  // The program's records in memory give way to the file: the page
  // starts again without saving them.
  state.replacing = true;
  storage.replaceFile(Module.FS, RECORDS_PATH, bytes);
  state.stopped = false;
  store().then(function () {
    state.stopped = true;
    say('Records loaded from "' + file.name + '". The page starts again.');
    setTimeout(function () { window.location.reload(); }, 700);
  }).catch(sayFailure('The records from "' + file.name + '" could not be kept in this browser.'));
}

export function loadRecords(file) {
  if (!state.ready) {
    say('The page is still loading; try again in a moment.');
    return;
  }
  file.arrayBuffer().then(function (buffer) {
    const bytes = new Uint8Array(buffer);
    if (!recordsFileOk(bytes)) {
      say('"' + file.name + '" is not a Tallybrook records file. The records kept in this browser are unchanged.');
      return;
    }
    askToLoad(file, bytes);
  }).catch(sayFailure('"' + file.name + '" could not be read. The records kept in this browser are unchanged.'));
}
