// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the program: the start, the screen on the canvas, the
// sound, the records in the browser's storage and the buttons.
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

  var ADAPTERS = ['vga', 'ega', 'egamono', 'cga', 'hercules', 'ibm8514'];
  var SILENCE_BEFORE_SUSPEND = 3;  // seconds of a silent speaker before the sound graph sleeps
  var LOCK_NAME = 'tallybrook-records';
  var TAKE_OVER_WAIT = 3000;       // ms the playing tab has to let go before it is made to
  var KEPT_COPY = 'tallybrook-records-copy';    // localStorage: {saves, bytes (base64)}
  var STORED_SAVES = 'tallybrook-records-saves'; // localStorage: saves IndexedDB holds
  var LAST_DOWNLOAD = 'tallybrook-last-download';
  var SHOW_KEYS = 'tallybrook-keys';

  // pc::WantedKeys: what the program's reads take now.
  var WANT = { DIGITS: 0x3FF, ENTER: 1 << 10, BACKSPACE: 1 << 11, ESC: 1 << 12, YES_NO: 1 << 13,
               TEXT: 1 << 14, UP_DOWN: 1 << 15, LEFT_RIGHT: 1 << 16, PAGES: 1 << 17, SPACE: 1 << 18,
               ANY: 1 << 19, OPTIONS: 1 << 20, Q: 1 << 21 };

  var params = new URLSearchParams(window.location.search);
  var adapter = (params.get('adapter') || 'vga').toLowerCase();
  var testing = params.has('test');
  var classCode = params.get('class');
  var unknownAdapter = ADAPTERS.indexOf(adapter) < 0 ? adapter : null;
  if (unknownAdapter !== null) adapter = 'vga';

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var stage = document.getElementById('stage');
  var play = document.getElementById('play');
  var startBox = document.getElementById('start');
  var startText = document.getElementById('start-text');
  var message = document.getElementById('message');
  var muteButton = document.getElementById('mute');
  var loadInput = document.getElementById('load-file');
  var keysPanel = document.getElementById('keys');
  var keyGrid = document.getElementById('key-grid');
  var keysToggle = document.getElementById('keys-toggle');
  var nameForm = document.getElementById('name-form');
  var nameField = document.getElementById('name-field');
  var elsewhere = document.getElementById('elsewhere');

  // What the tests and the measurements read.
  var page = window.tallybrook = {
    readyMs: null,        // the program is loaded and the records read
    startMs: null,        // the program started (after the first key)
    firstFrameMs: null,   // its first picture on the canvas
    status: null,         // its exit status once it has ended
    trace: testing ? [] : null,
    soundLog: [],         // {hz, at}: the speaker's changes as put on the sound graph
    sound: null,
    messages: [],
    keysWanted: 0,        // what the program's reads take now (pc::WantedKeys)
    saves: 0,             // records saves kept in this browser
    storedSaves: 0,       // ... of which IndexedDB holds the last
    scale: null,          // {x, y}: device pixels per picture pixel
    lock: 'none',         // 'held', 'elsewhere', 'none' (no Web Locks)
    persisted: null,
    classMode: null       // in a class: what class.js knows (group, lease, version, unsent)
  };

  var state = {
    ready: false, startAsked: false, started: false, ended: false,
    replacing: false, stopped: false, storing: Promise.resolve(),
    runtime: false   // in a class: the program is loaded (its files are in memory)
  };

  function say(text) {
    message.textContent = text;
    page.messages.push(text);
  }

  // --- The screen ------------------------------------------------------------

  // The picture fills a 4:3 monitor, as every adapter's did. It is drawn at
  // a whole number of device pixels per picture pixel across (and down too,
  // where the picture's pixels are square), the largest that fits, so every
  // line is as thick as every other; where even one does not fit, it is
  // scaled down, still without smoothing.
  function fit() {
    var dpr = window.devicePixelRatio || 1;
    var roomWidth = stage.clientWidth;
    var roomHeight = stage.clientHeight;
    var w = canvas.width;
    var h = canvas.height;
    var square = w * 3 === h * 4;
    var across = Math.floor(Math.min(roomWidth * dpr / w, roomHeight * dpr * 4 / 3 / w));
    var width, height;
    if (across >= 1) {
      width = w * across / dpr;
      height = square ? h * across / dpr : width * 3 / 4;
      page.scale = { x: across, y: square ? across : width * dpr / h * 3 / 4 };
    } else {
      width = Math.min(roomWidth, roomHeight * 4 / 3);
      height = width * 3 / 4;
      page.scale = { x: width * dpr / w, y: height * dpr / h };
    }
    // On whole device pixels, so that no column is split between two.
    var left = Math.floor((roomWidth - width) / 2 * dpr) / dpr;
    var top = Math.floor((roomHeight - height) / 2 * dpr) / dpr;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  fit();

  function show(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fit();
    }
    var pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (play.requestFullscreen) {
      play.requestFullscreen().catch(function () { say('This browser cannot show the page full screen.'); });
    }
  }

  // --- Sound -----------------------------------------------------------------
  // One square wave, switched at the program's moments: each change is put
  // on the sound clock at the same distance from the last as on the program's
  // clock, so a tone lasts exactly as long as the program kept it on. The two
  // clocks are matched afresh only while the speaker is silent. A change that
  // comes too late for its moment (a busy machine) lengthens that tone, and
  // the sound runs further behind from the next silence on.
  //
  // After a few seconds of silence the sound graph is suspended, so that a
  // page waiting for a key costs the machine nothing; the next tone wakes it.
  // Its clock stands still meanwhile, so that tone is matched afresh.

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
                     offset: null, lead: SOUND_LEAD, on: false, sleepTimer: 0 };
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
    if (s.sleepTimer) {
      clearTimeout(s.sleepTimer);
      s.sleepTimer = 0;
    }
    if (frequency > 0 && s.context.state === 'suspended') s.context.resume();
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
    if (!s.on) sleepAfter(at - soundNow);
  }

  // The sound graph sleeps once the speaker and the voice have both been
  // silent for a while after `seconds` from now.
  function sleepAfter(seconds) {
    var s = page.sound;
    if (s.sleepTimer) clearTimeout(s.sleepTimer);
    s.sleepTimer = setTimeout(function () {
      s.sleepTimer = 0;
      if (!s.on && voice.sources.length === 0 && s.context.state === 'running') s.context.suspend();
    }, (seconds + SILENCE_BEFORE_SUSPEND) * 1000);
  }

  function setMuted(on) {
    muted = on;
    if (page.sound) page.sound.master.gain.value = on ? 0 : 1;
    muteButton.textContent = on ? 'Sound: off' : 'Sound: on';
    muteButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    try { window.localStorage.setItem('tallybrook-muted', on ? '1' : '0'); } catch (e) { /* kept for this visit only */ }
  }
  setMuted(muted);

  // --- Read aloud --------------------------------------------------------------
  // When an adult switches it on, the program says its questions (tbSay).
  // The voice, espeak-ng in a worker (speech/), is fetched only then; the
  // pieces of each sentence are played one after another on the sound graph,
  // beside the speaker's tones and behind the same sound switch. The next
  // sentence, or a key the program reads, cuts the one before off.

  var READ_ALOUD = 'tallybrook-read-aloud';
  var TONE_SWING = 6000 / 32767;   // the desktop's tones, against which the voice's gain is set
  var SPEECH_LEAD = 0.02;          // seconds from a piece's arrival to its playing
  var readAloud = readStorage(READ_ALOUD) === '1';
  var readAloudButton = document.getElementById('read-aloud');
  var voice = { worker: null, failed: false, id: 0, sources: [], next: 0, gain: null };
  // What the tests and the measurements read: each sentence said, with the
  // moment it was asked for, when its first piece came and how loud it was.
  page.speech = { said: [] };

  function voiceWorker() {
    if (voice.worker || voice.failed) return voice.worker;
    try {
      voice.worker = new Worker('speech/speech_worker.js', { type: 'module' });
    } catch (e) {
      voiceFailed();
      return null;
    }
    voice.worker.onmessage = heard;
    voice.worker.onerror = voiceFailed;
    return voice.worker;
  }

  function voiceFailed() {
    voice.failed = true;
    voice.worker = null;
    say('The voice could not be loaded in this browser: the questions are not read aloud.');
  }

  function sayAloud(text, settings) {
    stopSpeech();
    var worker = voiceWorker();
    if (!worker) return;
    page.speech.said.push({ id: voice.id, text: text, askedMs: performance.now(), firstPieceMs: null,
                            startsMs: null, seconds: 0, peak: 0, words: [], madeMs: null });
    worker.postMessage({ id: voice.id, text: text, voice: settings });
    voice.gainPercent = settings.gainPercent;
  }

  function stopSpeech() {
    ++voice.id;
    voice.sources.forEach(function (source) {
      try { source.stop(); } catch (e) { /* not started yet */ }
    });
    voice.sources = [];
    voice.next = 0;
  }

  function heard(event) {
    var m = event.data;
    if (m.failed) {
      voiceFailed();
      return;
    }
    var said = page.speech.said[page.speech.said.length - 1];
    if (!said || m.id !== voice.id || said.id !== m.id) return;   // cut off
    if (m.done) {
      said.madeMs = m.madeMs;
      return;
    }
    var samples = m.samples;
    var now = performance.now();
    if (said.firstPieceMs === null) said.firstPieceMs = now - said.askedMs;
    said.words = said.words.concat(m.words);
    said.seconds += samples.length / m.rate;
    for (var i = 0; i < samples.length; ++i) said.peak = Math.max(said.peak, Math.abs(samples[i]));
    var s = page.sound;
    if (!s || samples.length === 0) return;
    var ctx = s.context;
    if (ctx.state === 'suspended') ctx.resume();
    if (!voice.gain) {
      voice.gain = ctx.createGain();
      voice.gain.connect(s.master);
    }
    voice.gain.gain.value = VOLUME / TONE_SWING * voice.gainPercent / 100;
    var buffer = ctx.createBuffer(1, samples.length, m.rate);
    var channel = buffer.getChannelData(0);
    for (var j = 0; j < samples.length; ++j) channel[j] = samples[j] / 32768;
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(voice.gain);
    var at = Math.max(ctx.currentTime + SPEECH_LEAD, voice.next);
    if (said.startsMs === null) said.startsMs = now - said.askedMs + (at - ctx.currentTime) * 1000;
    source.start(at);
    voice.next = at + buffer.duration;
    voice.sources.push(source);
    source.onended = function () {
      voice.sources = voice.sources.filter(function (other) { return other !== source; });
      if (voice.sources.length === 0 && !s.on) sleepAfter(0);
    };
  }

  function showReadAloud() {
    readAloudButton.textContent = readAloud ? 'Read aloud: on' : 'Read aloud: off';
    readAloudButton.setAttribute('aria-pressed', readAloud ? 'true' : 'false');
  }
  showReadAloud();

  function setReadAloud(on) {
    readAloud = on;
    showReadAloud();
    writeStorage(READ_ALOUD, on ? '1' : '0');
    if (!on) stopSpeech();
    if (on && state.started) warmVoice();
    if (state.started && !state.ended && !state.stopped) Module._web_set_speech(on ? 1 : 0);
    showKeys(page.keysWanted);
  }

  // The voice loads while the title screen plays, so the first question is
  // said at once.
  function warmVoice() {
    var worker = voiceWorker();
    if (worker) worker.postMessage({ load: true });
  }

  // --- Records in the browser's storage --------------------------------------
  // The records directory lives in IndexedDB. Each copy of it to the storage
  // is one transaction, so the stored records are always a whole file. Each
  // save is also kept at once in localStorage (1.5 KB), which a closing tab
  // still finishes; the next start takes whichever copy is newer.

  function readStorage(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return null; }
  }

  function writeStorage(key, value) {
    try {
      window.localStorage.setItem(key, value);
      return true;
    } catch (e) {
      return false;
    }
  }

  function toBase64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function fromBase64(text) {
    var raw = atob(text);
    var bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function keptCopy() {
    try {
      var copy = JSON.parse(readStorage(KEPT_COPY));
      if (copy && typeof copy.saves === 'number' && typeof copy.bytes === 'string') return copy;
    } catch (e) { /* no copy */ }
    return null;
  }

  // The program has written the records (or the page has): they are kept.
  function store() {
    if (state.stopped) return state.storing;   // another tab plays these records now
    var FS = Module.FS;
    if (classMode) {
      // In a class the server keeps the records (and this browser a copy).
      if (FS.analyzePath(RECORDS_PATH).exists) {
        page.saves += 1;
        page.storedSaves = page.saves;
        classMode.saved(FS.readFile(RECORDS_PATH));
      }
      return state.storing;
    }
    if (FS.analyzePath(RECORDS_PATH).exists) {
      page.saves += 1;
      writeStorage(KEPT_COPY, JSON.stringify({ saves: page.saves, bytes: toBase64(FS.readFile(RECORDS_PATH)) }));
    }
    var saves = page.saves;
    state.storing = state.storing.then(function () {
      return new Promise(function (resolve) {
        FS.syncfs(false, function (err) {
          if (err) {
            say('The records could not be kept in this browser.');
          } else {
            page.storedSaves = saves;
            writeStorage(STORED_SAVES, String(saves));
          }
          resolve();
        });
      });
    });
    return state.storing;
  }

  // At the start: a copy in localStorage newer than IndexedDB's (the tab was
  // closed before IndexedDB had it) is put back.
  function takeNewerCopy() {
    var copy = keptCopy();
    var stored = parseInt(readStorage(STORED_SAVES) || '0', 10) || 0;
    page.saves = Math.max(stored, copy ? copy.saves : 0);
    page.storedSaves = stored;
    var FS = Module.FS;
    if (!copy || (copy.saves <= stored && FS.analyzePath(RECORDS_PATH).exists)) return Promise.resolve();
    var bytes;
    try { bytes = fromBase64(copy.bytes); } catch (e) { return Promise.resolve(); }
    if (!recordsFileOk(bytes)) return Promise.resolve();
    FS.writeFile(RECORDS_PATH + '.new', bytes);
    FS.rename(RECORDS_PATH + '.new', RECORDS_PATH);
    page.saves = copy.saves - 1;
    return store();
  }

  function withBytes(bytes, call) {
    var p = Module._malloc(Math.max(bytes.length, 1));
    Module.HEAPU8.set(bytes, p);
    try { return call(p, bytes.length); } finally { Module._free(p); }
  }

  function recordsFileOk(bytes) {
    if (bytes.length > RECORDS_LIMIT) return false;
    return withBytes(bytes, function (p, n) { return Module._web_records_file_ok(p, n) === 1; });
  }

  function textFromProgram(p) {
    var text = Module.UTF8ToString(p);
    Module._free(p);
    return text;
  }

  function recordsSummary(bytes) {
    return JSON.parse(withBytes(bytes, function (p, n) { return textFromProgram(Module._web_records_summary(p, n)); }));
  }

  // The program saves the records as they stand (when it is waiting, at
  // once), and the page waits until they are kept.
  function saveNow() {
    if (state.started && !state.ended && !state.stopped) {
      Module._web_save_records();
      if (Module.tbWake) Module.tbWake();
    }
    return state.storing;
  }

  function giveFile(bytes, name, type) {
    var url = URL.createObjectURL(new Blob([bytes], { type: type }));
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
  }

  function haveRecords() {
    if (!state.ready || !Module.FS.analyzePath(RECORDS_PATH).exists) {
      say('There are no records yet: start the program first.');
      return false;
    }
    return true;
  }

  function downloadRecords() {
    if (!haveRecords()) return;
    saveNow().then(function () {
      giveFile(Module.FS.readFile(RECORDS_PATH), RECORDS_NAME, 'application/octet-stream');
      writeStorage(LAST_DOWNLOAD, new Date().toISOString());
      showLastDownload();
    });
  }

  function showLastDownload() {
    var when = readStorage(LAST_DOWNLOAD);
    var text = document.getElementById('last-download');
    text.textContent = when ? 'Last downloaded: ' + new Date(when).toLocaleString()
                            : 'The records have not been downloaded from this browser yet.';
  }
  showLastDownload();

  function report(csv) {
    if (!haveRecords()) return;
    saveNow().then(function () {
      var text = textFromProgram(Module.ccall('web_report', 'number', ['string', 'number'], [RECORDS_PATH, csv ? 1 : 0]));
      if (csv) {
        giveFile(text, 'tallybrook-report.csv', 'text/csv');
        return;
      }
      var url = URL.createObjectURL(new Blob([text], { type: 'text/html' }));
      page.reportUrl = url;
      if (!window.open(url, '_blank')) say('The report was kept from opening: allow this page to open windows.');
    });
  }

  // Asks before the records of this browser give way to a file: what the
  // file holds, and a warning for levels outside their activities' tables.
  function askToLoad(file, bytes) {
    var dialog = document.getElementById('load-dialog');
    var summary = recordsSummary(bytes);
    var table = document.getElementById('load-table');
    table.textContent = '';
    var outside = [];
    if (summary.students.length > 0) {
      var head = table.insertRow();
      var th = document.createElement('th');
      th.textContent = 'Activity';
      head.appendChild(th);
      summary.students.forEach(function (student) {
        var cell = document.createElement('th');
        cell.textContent = student.name;
        head.appendChild(cell);
      });
      summary.students[0].levels.forEach(function (row, i) {
        var tr = table.insertRow();
        tr.insertCell().textContent = row.activity;
        summary.students.forEach(function (student) {
          var level = student.levels[i];
          var cell = tr.insertCell();
          cell.textContent = level.level > level.top ? 'done' : 'level ' + level.level;
          if (level.outside) {
            cell.className = 'outside';
            outside.push(student.name + ' (' + level.activity + ': ' + level.level + ')');
          }
        });
      });
    }
    var names = summary.students.map(function (s) { return s.name; });
    document.getElementById('load-question').textContent =
      '"' + file.name + '" holds ' + (names.length ? 'the records of ' + names.join(', ') : 'no children\'s records') +
      '. Replace the records kept in this browser with it?';
    document.getElementById('load-warning').textContent = outside.length
      ? 'Some levels lie outside their activities: ' + outside.join('; ') + '.' : '';
    page.loadQuestion = document.getElementById('load-question').textContent;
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
    var FS = Module.FS;
    FS.writeFile(RECORDS_PATH + '.new', bytes);
    FS.rename(RECORDS_PATH + '.new', RECORDS_PATH);
    state.stopped = false;
    store().then(function () {
      state.stopped = true;
      say('Records loaded from "' + file.name + '". The page starts again.');
      setTimeout(function () { window.location.reload(); }, 700);
    });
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
      askToLoad(file, bytes);
    });
  }

  // The page hidden or closed while the program runs: it saves the records
  // and goes on. The save reaches localStorage before the handler returns.
  function pageHidden() {
    if (!state.replacing) saveNow();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pageHidden();
  });
  window.addEventListener('pagehide', function () {
    pageHidden();
    if (classMode) classMode.leaving();
  });

  // --- One tab at a time -----------------------------------------------------
  // The tab that plays holds a Web Lock while it lives. Another tab says the
  // records are in use; taking over asks the playing tab to save and stop,
  // and takes the lock from it when it does not answer in time.

  var channel = window.BroadcastChannel ? new BroadcastChannel('tallybrook') : null;
  var releaseLock = null;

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
    var told = false;
    navigator.locks.request(LOCK_NAME, options, function (lock) {
      told = true;
      then(!!lock);
      return holdLock(lock);
    }).catch(function () {
      // The lock was taken by a tab that could not wait for this one.
      if (told) stopHere(false);
    });
  }

  function stopHere(saved) {
    if (state.stopped) return;
    state.stopped = true;
    page.lock = 'elsewhere';
    showKeys(0);
    if (page.sound) {
      page.sound.master.gain.value = 0;
      page.sound.context.suspend();
    }
    document.getElementById('elsewhere-text').textContent = saved
      ? 'Tallybrook is now playing in another tab. The progress made here is kept.'
      : 'Tallybrook is now playing in another tab.';
    document.getElementById('play-here').textContent = 'Play here again';
    document.getElementById('play-here').onclick = function () { window.location.reload(); };
    elsewhere.hidden = false;
    startBox.hidden = true;
  }

  if (channel) {
    channel.onmessage = function (event) {
      if (event.data !== 'take-over' || page.lock !== 'held') return;
      saveNow().then(function () {
        stopHere(true);
        if (releaseLock) releaseLock();
        releaseLock = null;
      });
    };
  }

  function waitForOtherTab(then) {
    page.lock = 'elsewhere';
    elsewhere.hidden = false;
    startBox.hidden = true;
    document.getElementById('play-here').onclick = function () {
      document.getElementById('elsewhere-text').textContent = 'Taking over from the other tab\u2026';
      var done = false;
      var finish = function () {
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

  // --- Keys on the screen ----------------------------------------------------
  // The program says what its reads take; the page offers those keys to tap,
  // typing the same bytes as the keyboard. A name is typed in a text field,
  // so that a tablet's own keyboard comes up.

  var keysShown = readStorage(SHOW_KEYS) === '1';
  var typedInField = '';

  function typeKey(byte, scan) {
    if (!state.started || state.ended || state.stopped) return;
    Module._web_type(byte, scan || 0);
  }

  function keyButton(label, byte, scan, className, title) {
    var b = document.createElement('button');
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
    var g = document.createElement('span');
    g.className = 'gap';
    keyGrid.appendChild(g);
  }

  function buildKeys(want) {
    keyGrid.textContent = '';
    keyGrid.className = '';
    var digits = want & WANT.DIGITS;
    if (digits === WANT.DIGITS) {
      keyGrid.className = 'pad';
      [1, 2, 3, 4, 5, 6, 7, 8, 9].forEach(function (d) { keyButton(String(d), 48 + d); });
      if (want & WANT.BACKSPACE) keyButton('\u232b', 8, 0, 'word', 'Backspace'); else gap();
      keyButton('0', 48);
      if (want & WANT.ENTER) keyButton('OK', 13, 0, 'word', 'Enter'); else gap();
    } else {
      for (var d = 0; d <= 9; ++d) if (digits & (1 << d)) keyButton(String(d), 48 + d);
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
    if (readAloud && want !== 0) keyButton('Say again', 0, 59, 'wide word', 'Say the question again (F1)');
  }

  function showKeys(want) {
    page.keysWanted = want;
    // The teacher options are for adults: their key is in the adults' menu.
    document.getElementById('options').disabled = (want & WANT.OPTIONS) === 0;
    buildKeys(want);
    var text = (want & WANT.TEXT) !== 0;
    if (text && nameForm.hidden) {
      nameField.value = '';
      typedInField = '';
    }
    nameForm.hidden = !text;
    if (!text && document.activeElement === nameField) nameField.blur();
    var before = keysPanel.hidden;
    keysPanel.hidden = !keysShown || want === 0;
    if (before !== keysPanel.hidden) fit();
  }

  function setKeysShown(on) {
    keysShown = on;
    keysToggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    writeStorage(SHOW_KEYS, on ? '1' : '0');
    showKeys(page.keysWanted);
  }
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
    var now = nameField.value;
    var same = 0;
    while (same < now.length && same < typedInField.length && now[same] === typedInField[same]) ++same;
    for (var i = typedInField.length; i > same; --i) typeKey(8);
    var added = now.slice(same);
    if (added && state.started && !state.ended && !state.stopped) {
      Module.ccall('web_type_text', null, ['string'], [added]);
    }
    typedInField = now;
  });
  nameForm.addEventListener('submit', function (event) {
    event.preventDefault();
    typeKey(13);
    nameField.value = '';
    typedInField = '';
  });

  // Keys of the keyboard go to the program, except in the page's own fields
  // and dialogs.
  function onKey(event) {
    if (!state.started || state.ended || state.stopped) return;
    var t = event.target;
    if (t === nameField || (t && t.closest && t.closest('dialog, details'))) return;
    var modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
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
  window.addEventListener('keydown', onKey);

  // --- Start and end ---------------------------------------------------------

  function onStartKey(event) {
    if (classCode && !state.ready) return;   // the keys are the name buttons'
    if (event.ctrlKey || event.metaKey || /^F1[12]$/.test(event.key)) return;
    if (event.target && event.target.closest && event.target.closest('dialog, details')) return;
    event.preventDefault();
    askStart();
  }
  window.addEventListener('keydown', onStartKey, true);
  startBox.addEventListener('click', function (event) {
    event.stopPropagation();
    if (state.ended) window.location.reload();
    else askStart();
  });

  // The first key or tap: the browser lets sound start now.
  function askStart() {
    if (state.startAsked || state.stopped) return;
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
    if (readAloud) warmVoice();
    Module.callMain(readAloud ? ['--adapter', adapter, '--speech'] : ['--adapter', adapter]);
  }

  function ended(status) {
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

  // --- Buttons ---------------------------------------------------------------

  function button(id, action) {
    var b = document.getElementById(id);
    b.addEventListener('click', function () {
      var menu = b.closest('details');
      if (menu) menu.open = false;
      action();
      b.blur();   // keys go to the program, not to the button
    });
  }
  button('keys-toggle', function () { setKeysShown(!keysShown); });
  button('fullscreen', toggleFullscreen);
  button('mute', function () { setMuted(!muted); });
  button('read-aloud', function () { setReadAloud(!readAloud); });
  button('download', downloadRecords);
  button('report', function () { report(false); });
  button('report-csv', function () { report(true); });
  button('load', function () { loadInput.click(); });
  button('options', function () {
    document.getElementById('adults').open = false;
    typeKey(0, 112);   // Alt+F9
  });
  loadInput.addEventListener('change', function () {
    var file = loadInput.files[0];
    loadInput.value = '';
    if (file) loadRecords(file);
  });

  // --- In a class ----------------------------------------------------------------

  var CLASS_OPTIONS = 'In a class, the teacher changes names, word-problem names and levels on the ' +
                      'class page of the school server.';
  var classMode = null;
  var classRecords = null;   // the group's records, once chosen

  // The group's records are chosen: once the program is loaded, it runs on
  // them (the tap on the name let the sound start).
  function classBegin(bytes) {
    classRecords = bytes;
    if (!state.runtime) return;
    var FS = Module.FS;
    FS.writeFile(RECORDS_PATH, bytes);
    state.ready = true;
    page.readyMs = performance.now();
    startBox.hidden = false;
    askStart();
  }

  function classStop(text) {
    state.stopped = true;
    showKeys(0);
    if (page.sound) {
      page.sound.master.gain.value = 0;
      page.sound.context.suspend();
    }
    document.getElementById('elsewhere-text').textContent = text;
    var back = document.getElementById('play-here');
    back.textContent = 'Back to the names';
    back.onclick = function () { window.location.reload(); };
    elsewhere.hidden = false;
    startBox.hidden = true;
  }

  if (classCode) {
    play.hidden = true;
    document.getElementById('load').hidden = true;
    document.getElementById('options').hidden = true;
    document.querySelector('footer .hint').hidden = true;
    classMode = window.TallybrookClass.start(classCode, {
      say: say,
      toBase64: toBase64,
      fromBase64: fromBase64,
      recordsFileOk: function (bytes) { return state.runtime ? recordsFileOk(bytes) : bytes.length <= 4096; },
      openSound: openSound,
      begin: function (bytes) {
        play.hidden = false;
        fit();
        classBegin(bytes);
      },
      stop: classStop,
      currentRecords: function () {
        return state.runtime && Module.FS.analyzePath(RECORDS_PATH).exists ? Module.FS.readFile(RECORDS_PATH) : null;
      },
      readHistory: function () {
        var path = RECORDS_PATH + '.history';
        return state.runtime && Module.FS.analyzePath(path).exists ? Module.FS.readFile(path) : null;
      }
    });
    page.classMode = classMode.shared;
  }

  if (unknownAdapter !== null) {
    say('There is no adapter "' + unknownAdapter + '"; the page shows VGA. The adapters are ' +
        ADAPTERS.join(', ') + '.');
  }

  // --- The program -------------------------------------------------------------

  function startPrompt() {
    var touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    return touch ? 'Tap to start' : 'Press a key to start';
  }

  function readRecords() {
    var FS = Module.FS;
    FS.syncfs(true, function (err) {
      if (err) say('This browser keeps no files for the page: progress is lost when it closes.');
      takeNewerCopy().then(function () {
        state.ready = true;
        page.readyMs = performance.now();
        if (state.startAsked) begin();
        else startText.textContent = startPrompt();
      });
    });
  }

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
      if (classCode) {
        FS.chdir(RECORDS_DIR);
        state.runtime = true;
        if (classRecords) classBegin(classRecords);
        return;
      }
      FS.mount(FS.filesystems.IDBFS, {}, RECORDS_DIR);
      FS.chdir(RECORDS_DIR);
      takeLock({ ifAvailable: true }, function (held) {
        if (held) readRecords();
        else waitForOtherTab(readRecords);
      });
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
  };
})();
