// SPDX-License-Identifier: GPL-3.0-or-later
// Read aloud: when an adult switches it on, the program says its questions
// (tbSay). The voice, espeak-ng in a worker (speech/), is fetched only then;
// the pieces of each sentence are played one after another on the sound
// graph, beside the speaker's tones and behind the same sound switch. The
// next sentence, or a key the program reads, cuts the one before off.
import { page, state, say, mayTakeKeys, Module } from './shared.js';
import { VOLUME, alsoPlaying, sleepAfter, wake } from './sound.js';
import * as storage from './storage.js';

const READ_ALOUD = 'tallybrook-read-aloud';
const TONE_SWING = 6000 / 32767;   // the desktop's tones, against which the voice's gain is set
const SPEECH_LEAD = 0.02;          // seconds from a piece's arrival to its playing

const readAloudButton = document.getElementById('read-aloud');
const voice = { worker: null, failed: false, id: 0, sources: [], next: 0, gain: null, gainPercent: 100 };
let readAloud = storage.read(READ_ALOUD) === '1';
let changed = function () {};

// What the tests and the measurements read: each sentence said, with the
// moment it was asked for, when its first piece came and how loud it was.
page.speech = { said: [] };
alsoPlaying(function () { return voice.sources.length > 0; });

export function isReadingAloud() {
  return readAloud;
}

// Called after read aloud is switched (the keys on the screen follow it).
export function onReadAloudChange(then) {
  changed = then;
}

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

// The program's sentence (tbSay), with the voice's settings.
export function sayAloud(text, settings) {
  stopSpeech();
  const worker = voiceWorker();
  if (!worker) return;
  page.speech.said.push({ id: voice.id, text: text, askedMs: performance.now(), firstPieceMs: null,
                          startsMs: null, seconds: 0, peak: 0, words: [], madeMs: null });
  worker.postMessage({ id: voice.id, text: text, voice: settings });
  voice.gainPercent = settings.gainPercent;
}

export function stopSpeech() {
  ++voice.id;
  voice.sources.forEach(function (source) {
    try { source.stop(); } catch (e) { /* not started yet */ }
  });
  voice.sources = [];
  voice.next = 0;
}

function heard(event) {
  const m = event.data;
  if (m.failed) {
    voiceFailed();
    return;
  }
  const said = page.speech.said[page.speech.said.length - 1];
  if (!said || m.id !== voice.id || said.id !== m.id) return;   // cut off
  if (m.done) {
    said.madeMs = m.madeMs;
    return;
  }
  const samples = m.samples;
  const now = performance.now();
  if (said.firstPieceMs === null) said.firstPieceMs = now - said.askedMs;
  said.words = said.words.concat(m.words);
  said.seconds += samples.length / m.rate;
  for (let i = 0; i < samples.length; ++i) said.peak = Math.max(said.peak, Math.abs(samples[i]));
  const s = page.sound;
  if (!s || samples.length === 0) return;
  const ctx = s.context;
  if (ctx.state === 'suspended') wake(ctx);
  if (!voice.gain) {
    voice.gain = ctx.createGain();
    voice.gain.connect(s.master);
  }
  voice.gain.gain.value = VOLUME / TONE_SWING * voice.gainPercent / 100;
  const buffer = ctx.createBuffer(1, samples.length, m.rate);
  const channel = buffer.getChannelData(0);
  for (let j = 0; j < samples.length; ++j) channel[j] = samples[j] / 32768;
  const source = ctx.createBufferSource();
  source.buffer = buffer;
  source.connect(voice.gain);
  const at = Math.max(ctx.currentTime + SPEECH_LEAD, voice.next);
  if (said.startsMs === null) said.startsMs = now - said.askedMs + (at - ctx.currentTime) * 1000;
  source.start(at);
  voice.next = at + buffer.duration;
  voice.sources.push(source);
  source.onended = function () {
    voice.sources = voice.sources.filter(function (other) { return other !== source; });
    if (voice.sources.length === 0 && !s.on) sleepAfter(0);
  };
}

export function showReadAloud() {
  readAloudButton.textContent = readAloud ? 'Read aloud: on' : 'Read aloud: off';
  readAloudButton.setAttribute('aria-pressed', readAloud ? 'true' : 'false');
}

export function setReadAloud(on) {
  readAloud = on;
  showReadAloud();
  storage.write(READ_ALOUD, on ? '1' : '0');
  if (!on) stopSpeech();
  if (on && state.started) warmVoice();
  if (mayTakeKeys()) Module._web_set_speech(on ? 1 : 0);
  changed();
}

// The voice loads while the title screen plays, so the first question is
// said at once.
export function warmVoice() {
  const worker = voiceWorker();
  if (worker) worker.postMessage({ load: true });
}
