// SPDX-License-Identifier: GPL-3.0-or-later
// The voice for children, all in one place, for every backend that speaks
// (the desktop's espeak-ng and the page's, the same synthesiser): slower
// than espeak-ng's 175 words a minute so each number stands clear, and about
// as loud as the speaker's tones.
#pragma once

namespace pc::detail {

struct VoiceSettings {
    static constexpr const char* NAME = "en-us";
    static constexpr int WORDS_PER_MINUTE = 130;
    static constexpr int PITCH = 55;             // 0 to 100; espeak-ng's own is 50
    static constexpr int VOLUME = 100;           // espeak-ng's scale
    static constexpr int GAIN_PERCENT = 70;      // the samples as mixed with the tones (the desktop's square wave swings 6000 of 32767)
    static constexpr int WORD_GAP_10MS = 1;      // a short pause between words
};

} // namespace pc::detail
