// SPDX-License-Identifier: GPL-3.0-or-later
// The page's voice, in a worker of its own so that making the sound never
// holds up the program's screen: espeak-ng (WebAssembly, English only),
// loaded when the first sentence comes. Each sentence is made in pieces,
// and every piece is sent to the page as soon as it is made, so the page
// starts playing after the first twentieth of a second or so.
//
// Messages in: {id, text, voice} (voice: the program's settings), or
// {load: true} to load the voice ahead of the first sentence. A sentence
// that a newer one has replaced before its turn is not made at all.
// Messages out: {id, samples (Int16Array), rate, words} for each piece
// (words: [{at, length, ms}] the synthesiser's word events), then
// {id, done: true, madeMs}; {failed: message} when the voice cannot load.
import createVoice from './espeak-ng.js';

var voice = null;
var loading = null;
var latest = 0;
var applied = '';

function load() {
  if (!loading) {
    loading = createVoice().then(function (module) {
      voice = new module.eSpeakNGWorker();
    });
  }
  return loading;
}

function apply(settings) {
  var key = JSON.stringify(settings);
  if (key === applied) return;
  voice.set_voice(settings.name, settings.name);
  voice.set_rate(settings.wordsPerMinute);
  voice.set_pitch(settings.pitch);
  voice.set_volume(settings.volume);
  applied = key;
}

function speak(message) {
  if (message.id !== latest) return;   // replaced while it waited
  apply(message.voice);
  var rate = voice.get_samplerate();
  var started = performance.now();
  voice.synthesize(message.text, function (samples, events) {
    var words = [];
    events.forEach(function (e) {
      if (e.type === 'word') words.push({ at: e.text_position, length: e.word_length, ms: e.audio_position });
    });
    self.postMessage({ id: message.id, samples: samples, rate: rate, words: words }, [samples.buffer]);
    return 0;
  });
  self.postMessage({ id: message.id, done: true, madeMs: performance.now() - started });
}

self.onmessage = function (event) {
  var message = event.data;
  if (message.load) {   // the page asks for the voice ahead of its first sentence
    load().catch(failed);
    return;
  }
  latest = message.id;
  load().then(function () {
    // Later messages are taken in first, so that only the newest is made.
    setTimeout(function () { speak(message); }, 0);
  }).catch(failed);
};

function failed(error) {
  self.postMessage({ failed: String((error && error.message) || error) });
}
