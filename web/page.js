// The page around the program: the start, the screen on the canvas, the
// sound, the records in the browser's storage and the buttons.
//
// The page address chooses the adapter: ?adapter=cga (vga, ega, egamono,
// cga, hercules, ibm8514; VGA when none is given). With ?test the program's
// trace lines are kept in window.tallybrook.trace for the browser tests.
(function () {
  'use strict';

  var RECORDS_DIR = '/records';
  var RECORDS_NAME = 'TLYBRECS.DAT';
  var RECORDS_PATH = RECORDS_DIR + '/' + RECORDS_NAME;
  var RECORDS_LIMIT = 65536;       // a larger file is no records file
  var VOLUME = 0.08;
  var SOUND_LEAD = 0.06;           // seconds the sound runs behind the program's clock, at first
  var SOUND_LEAD_LIMIT = 0.3;      // ... and at most, on a machine too busy to keep up
  var SOUND_SLACK = 0.25;          // further ahead than the lead and this: the clocks are matched afresh

  var params = new URLSearchParams(window.location.search);
  var adapter = (params.get('adapter') || 'vga').toLowerCase();
  var testing = params.has('test');

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var stage = document.getElementById('stage');
  var startBox = document.getElementById('start');
  var startText = document.getElementById('start-text');
  var message = document.getElementById('message');
  var muteButton = document.getElementById('mute');
  var loadInput = document.getElementById('load-file');

  // What the tests and the measurements read.
  var page = window.tallybrook = {
    readyMs: null,        // the program is loaded and the records read
    startMs: null,        // the program started (after the first key)
    firstFrameMs: null,   // its first picture on the canvas
    status: null,         // its exit status once it has ended
    trace: testing ? [] : null,
    soundLog: [],         // {hz, at}: the speaker's changes as put on the sound graph
    sound: null,
    messages: []
  };

  var state = {
    ready: false, startAsked: false, started: false, ended: false,
    replacing: false, storing: Promise.resolve()
  };

  function say(text) {
    message.textContent = text;
    page.messages.push(text);
  }

  // --- The screen ------------------------------------------------------------

  // The largest 4:3 rectangle in the stage: every adapter's picture, and the
  // text screen, fill a 4:3 monitor.
  function fit() {
    var width = stage.clientWidth;
    var height = stage.clientHeight;
    if (width * 3 > height * 4) width = Math.floor(height * 4 / 3);
    canvas.style.width = width + 'px';
    canvas.style.height = Math.floor(width * 3 / 4) + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  function show(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    var pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () { say('This browser cannot show the page full screen.'); });
    }
  }

  // --- Sound -----------------------------------------------------------------
  // One square wave, switched at the program's moments: each change is put
  // on the sound clock at the same distance from the last as on the program's
  // clock, so a tone lasts exactly as long as the program kept it on. The two
  // clocks are matched afresh only while the speaker is silent. A change that
  // comes too late for its moment (a busy machine) lengthens that tone, and
  // the sound runs further behind from the next silence on.

  var muted = false;
  try { muted = window.localStorage.getItem('tallybrook-muted') === '1'; } catch (e) { muted = false; }

  function openSound() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || page.sound) return;
    try {
      var ctx = new Context();
      var wave = ctx.createOscillator();
      wave.type = 'square';
      var gate = ctx.createGain();
      gate.gain.value = 0;
      var master = ctx.createGain();
      master.gain.value = muted ? 0 : 1;
      wave.connect(gate);
      gate.connect(master);
      master.connect(ctx.destination);
      wave.start();
      if (ctx.state !== 'running') ctx.resume();
      page.sound = { context: ctx, wave: wave, gate: gate, master: master,
                     offset: null, lead: SOUND_LEAD, on: false };
    } catch (e) {
      page.sound = null;   // no sound: the program runs the same
    }
  }

  function speaker(frequency, atMs) {
    var s = page.sound;
    if (!s) {
      page.soundLog.push({ hz: frequency, at: null });
      return;
    }
    var programNow = atMs / 1000;
    var soundNow = s.context.currentTime;
    var at = s.offset === null ? -1 : programNow + s.offset;
    if (!s.on) {
      if (s.offset === null || at < soundNow + s.lead / 2 || at > soundNow + s.lead + SOUND_SLACK) {
        s.offset = soundNow + s.lead - programNow;
        at = soundNow + s.lead;
      }
    } else if (at < soundNow) {
      s.lead = Math.min(SOUND_LEAD_LIMIT, s.lead + (soundNow - at) + 0.01);
      at = soundNow;
    }
    if (frequency > 0) {
      s.wave.frequency.setValueAtTime(frequency, at);
      s.gate.gain.setValueAtTime(VOLUME, at);
    } else {
      s.gate.gain.setValueAtTime(0, at);
    }
    s.on = frequency > 0;
    page.soundLog.push({ hz: frequency, at: at });
  }

  function setMuted(on) {
    muted = on;
    if (page.sound) page.sound.master.gain.value = on ? 0 : 1;
    muteButton.textContent = on ? 'Sound: off' : 'Sound: on';
    muteButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    try { window.localStorage.setItem('tallybrook-muted', on ? '1' : '0'); } catch (e) { /* kept for this visit only */ }
  }
  setMuted(muted);

  // --- Records in the browser's storage --------------------------------------
  // The records directory lives in IndexedDB. Each copy of it to the storage
  // is one transaction, so the stored records are always a whole file.

  function store() {
    state.storing = state.storing.then(function () {
      return new Promise(function (resolve) {
        Module.FS.syncfs(false, function (err) {
          if (err) say('The records could not be kept in this browser.');
          resolve();
        });
      });
    });
    return state.storing;
  }

  function recordsFileOk(bytes) {
    if (bytes.length > RECORDS_LIMIT) return false;
    var p = Module._malloc(Math.max(bytes.length, 1));
    Module.HEAPU8.set(bytes, p);
    var ok = Module._web_records_file_ok(p, bytes.length) === 1;
    Module._free(p);
    return ok;
  }

  function downloadRecords() {
    if (!state.ready || !Module.FS.analyzePath(RECORDS_PATH).exists) {
      say('There are no records yet: start the program first.');
      return;
    }
    var bytes = Module.FS.readFile(RECORDS_PATH);
    var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    var link = document.createElement('a');
    link.href = url;
    link.download = RECORDS_NAME;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }

  function loadRecords(file) {
    if (!state.ready) {
      say('The page is still loading; try again in a moment.');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      if (!recordsFileOk(bytes)) {
        say('"' + file.name + '" is not a Tallybrook records file. The records kept in this browser are unchanged.');
        return;
      }
      // The program's records in memory give way to the file: the page
      // starts again without saving them.
      state.replacing = true;
      var FS = Module.FS;
      FS.writeFile(RECORDS_PATH + '.new', bytes);
      FS.rename(RECORDS_PATH + '.new', RECORDS_PATH);
      store().then(function () {
        say('Records loaded from "' + file.name + '". The page starts again.');
        setTimeout(function () { window.location.reload(); }, 700);
      });
    });
  }

  // The page hidden or closed while the program runs: it saves the records
  // and goes on.
  function pageHidden() {
    if (!state.started || state.ended || state.replacing) return;
    Module._web_page_hidden();
    if (Module.tbWake) Module.tbWake();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pageHidden();
  });
  window.addEventListener('pagehide', pageHidden);

  // --- Start and end ---------------------------------------------------------

  function onStartKey(event) {
    if (event.ctrlKey || event.metaKey || /^F1[12]$/.test(event.key)) return;
    event.preventDefault();
    askStart();
  }
  window.addEventListener('keydown', onStartKey, true);
  startBox.addEventListener('click', function () {
    if (state.ended) window.location.reload();
    else askStart();
  });

  // The first key or click: the browser lets sound start now.
  function askStart() {
    if (state.startAsked) return;
    state.startAsked = true;
    openSound();
    if (state.ready) begin();
    else startText.textContent = 'Loading\u2026';
  }

  function begin() {
    window.removeEventListener('keydown', onStartKey, true);
    startBox.hidden = true;
    setTimeout(run, 0);
  }

  function run() {
    var FS = Module.FS;
    if (FS.analyzePath(RECORDS_PATH).exists) {
      runProgram();
      return;
    }
    // The first visit: three fresh records. Writing them waits for the
    // browser's storage, so the program's first run ends later; the file
    // is there once it has.
    Module.callMain(['--new-records']);
    var tries = 0;
    (function waitForRecords() {
      if (FS.analyzePath(RECORDS_PATH).exists) {
        store().then(runProgram);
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
    Module.callMain(['--adapter', adapter]);
  }

  function ended(status) {
    state.ended = true;
    page.status = status;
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

  // --- Buttons ---------------------------------------------------------------

  function button(id, action) {
    var b = document.getElementById(id);
    b.addEventListener('click', function () {
      action();
      b.blur();   // keys go to the program, not to the button
    });
  }
  button('fullscreen', toggleFullscreen);
  button('mute', function () { setMuted(!muted); });
  button('download', downloadRecords);
  button('load', function () { loadInput.click(); });
  loadInput.addEventListener('change', function () {
    var file = loadInput.files[0];
    loadInput.value = '';
    if (file) loadRecords(file);
  });

  // --- The program -------------------------------------------------------------

  var Module = window.Module = {
    noInitialRun: true,
    print: function (text) { console.log(text); },
    printErr: function (text) {
      console.warn(text);
      say(text);
    },
    onRuntimeInitialized: function () {
      var FS = Module.FS;
      FS.mkdir(RECORDS_DIR);
      FS.mount(FS.filesystems.IDBFS, {}, RECORDS_DIR);
      FS.chdir(RECORDS_DIR);
      FS.syncfs(true, function (err) {
        if (err) say('This browser keeps no files for the page: progress is lost when it closes.');
        state.ready = true;
        page.readyMs = performance.now();
        if (state.startAsked) begin();
        else startText.textContent = 'Press a key to start';
      });
    },
    tbShow: show,
    tbSpeaker: speaker,
    tbStore: store,
    tbStored: function () { return state.storing; },
    tbEnded: ended,
    tbMute: setMuted,
    tbToggleFullscreen: toggleFullscreen,
    tbTrace: page.trace,
    tbWake: null
  };
})();
