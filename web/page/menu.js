// SPDX-License-Identifier: GPL-3.0-or-later
// The page's buttons: keys on the screen, full screen and sound in the bar,
// and the adults' menu (teacher options, read aloud, the report, the
// records' download and load).
import { toggleFullscreen } from './screen.js';
import { isMuted, setMuted } from './sound.js';
import { isReadingAloud, setReadAloud } from './voice.js';
import { toggleKeysShown, typeKey } from './keys.js';
import { downloadRecords, report, loadRecords, showLastDownload } from './dialogs.js';
import { wireLanguage } from './language.js';

function button(id, action) {
  const b = document.getElementById(id);
  b.addEventListener('click', function () {
    const menu = b.closest('details');
    if (menu) menu.open = false;
    action();
    b.blur();   // keys go to the program, not to the button
  });
}

export function wireButtons() {
  const loadInput = document.getElementById('load-file');
  button('keys-toggle', toggleKeysShown);
  button('fullscreen', toggleFullscreen);
  button('mute', function () { setMuted(!isMuted()); });
  button('read-aloud', function () { setReadAloud(!isReadingAloud()); });
  button('download', downloadRecords);
  button('report', function () { report(false); });
  button('report-csv', function () { report(true); });
  button('load', function () { loadInput.click(); });
  button('options', function () {
    document.getElementById('adults').open = false;
    typeKey(0, 112);   // Alt+F9
  });
  loadInput.addEventListener('change', function () {
    const file = loadInput.files[0];
    loadInput.value = '';
    if (file) loadRecords(file);
  });
  showLastDownload();
  wireLanguage();
}

// In a class the records are the school's: no loading, no teacher options here.
export function hideForClass() {
  document.getElementById('load').hidden = true;
  document.getElementById('options').hidden = true;
  document.querySelector('footer .hint').hidden = true;
}
