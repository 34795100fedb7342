// SPDX-License-Identifier: GPL-3.0-or-later
// The program's language in the page: the browser's own (the program reads
// it as a desktop program reads the locale), unless an adult chooses another
// under "For adults"; the choice is remembered in this browser and takes
// effect when the program next starts. The page's own words stay English.
import * as storage from './storage.js';
import { state } from './shared.js';

const LANGUAGE = 'tallybrook-language';
// The codes the program speaks, each in its own name.
const LANGUAGES = [
  ['', 'as the browser'], ['en', 'English'], ['de', 'Deutsch'], ['es', 'Español'],
  ['fr', 'Français'], ['it', 'Italiano'], ['nl', 'Nederlands'],
];

function chosen() {
  const code = storage.read(LANGUAGE) || '';
  return LANGUAGES.some(function (l) { return l[0] === code; }) ? code : '';
}

// The program's arguments for the language chosen (none: the browser's).
export function languageArguments() {
  const code = chosen();
  return code ? ['--language', code] : [];
}

export function wireLanguage() {
  const select = document.getElementById('language');
  const note = document.getElementById('language-note');
  for (const [code, name] of LANGUAGES) {
    const option = document.createElement('option');
    option.value = code;
    option.textContent = name;
    if (code) option.lang = code;
    select.appendChild(option);
  }
  select.value = chosen();
  select.addEventListener('change', function () {
    if (select.value) storage.write(LANGUAGE, select.value);
    else storage.remove(LANGUAGE);
    note.textContent = state.started ? 'The new language comes when Tallybrook starts again.' : '';
  });
}
