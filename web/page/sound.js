// SPDX-License-Identifier: GPL-3.0-or-later
// Sound: one square wave, switched at the program's moments. Each change is
// put on the sound clock at the same distance from the last as on the
// program's clock, so a tone lasts exactly as long as the program kept it
// on. The two clocks are matched afresh only while the speaker is silent. A
// change that comes too late for its moment (a busy machine) lengthens that
// tone, and the sound runs further behind from the next silence on.
//
// After a few seconds of silence the sound graph is suspended, so that a
// page waiting for a key costs the machine nothing; the next tone wakes it.
// Its clock stands still meanwhile, so that tone is matched afresh.
import { page } from './shared.js';
import * as storage from './storage.js';

export const VOLUME = 0.08;
const SOUND_LEAD = 0.06;           // seconds the sound runs behind the program's clock, at first
const SOUND_LEAD_LIMIT = 0.3;      // ... and at most, on a machine too busy to keep up
const SOUND_SLACK = 0.25;          // further ahead than the lead and this: the clocks are matched afresh
const SILENCE_BEFORE_SUSPEND = 3;  // seconds of a silent speaker before the sound graph sleeps
const MUTED = 'tallybrook-muted';

const muteButton = document.getElementById('mute');
let muted = storage.read(MUTED) === '1';
let otherSoundPlaying = function () { return false; };

// Whether another sound (the voice) still plays on the graph, which then
// does not sleep.
export function alsoPlaying(check) {
  otherSoundPlaying = check;
}

export function openSound() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context || page.sound) return;
  try {
    const ctx = new Context();
    const wave = ctx.createOscillator();
    wave.type = 'square';
    const gate = ctx.createGain();
    gate.gain.value = 0;
    const master = ctx.createGain();
    master.gain.value = muted ? 0 : 1;
    wave.connect(gate);
    gate.connect(master);
    master.connect(ctx.destination);
    wave.start();
    if (ctx.state !== 'running') wake(ctx);
    page.sound = { context: ctx, wave: wave, gate: gate, master: master,
                   offset: null, lead: SOUND_LEAD, on: false, sleepTimer: 0 };
  } catch (e) {
    page.sound = null;   // no sound: the program runs the same
  }
}

// A graph the browser will not wake yet (no key pressed) is woken by the next tone.
export function wake(ctx) {
  ctx.resume().catch(function () { /* the next tone tries again */ });
}

// The program's speaker (tbSpeaker): a frequency, 0 for silence, at its clock's moment.
export function speaker(frequency, atMs) {
  const s = page.sound;
  if (!s) {
    page.soundLog.push({ hz: frequency, at: null });
    return;
  }
  if (s.sleepTimer) {
    clearTimeout(s.sleepTimer);
    s.sleepTimer = 0;
  }
  if (frequency > 0 && s.context.state === 'suspended') wake(s.context);
  const programNow = atMs / 1000;
  const soundNow = s.context.currentTime;
  let at = s.offset === null ? -1 : programNow + s.offset;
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
export function sleepAfter(seconds) {
  const s = page.sound;
  if (s.sleepTimer) clearTimeout(s.sleepTimer);
  s.sleepTimer = setTimeout(function () {
    s.sleepTimer = 0;
    if (!s.on && !otherSoundPlaying() && s.context.state === 'running') {
      s.context.suspend().catch(function () { /* closed */ });
    }
  }, (seconds + SILENCE_BEFORE_SUSPEND) * 1000);
}

// Playing stopped here for good: silence.
export function silence() {
  if (!page.sound) return;
  page.sound.master.gain.value = 0;
  page.sound.context.suspend().catch(function () { /* closed */ });
}

export function isMuted() {
  return muted;
}

export function setMuted(on) {
  muted = on;
  if (page.sound) page.sound.master.gain.value = on ? 0 : 1;
  muteButton.textContent = on ? 'Sound: off' : 'Sound: on';
  muteButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  storage.write(MUTED, on ? '1' : '0');   // otherwise kept for this visit only
}
