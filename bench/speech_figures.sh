#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Read aloud on the desktop, under a virtual X server with SDL's disk sound
# driver: one word problem said to its end is recorded as a WAV file and
# measured with sox (length, loudness, peak: no clipping), beside the
# synthesiser's word events (each word's place in the sentence and its
# moment in the sound) and the time from say() to the first sample that
# reached the sound device; and the processor time of the whole run (about
# nine seconds, eight of them waiting).
#
# Usage: bench/speech_figures.sh [WINDOW-TESTS] [OUT-DIR]
#        (default build/tallybrook_window_tests and build/speech-figures)
set -e
tests=${1:-build/tallybrook_window_tests}
out=${2:-build/speech-figures}
mkdir -p "$out"
rm -f "$out/audio.raw" "$out/desktop.log" "$out/question.wav"
sentence="Tom has 12 crayons. Mia has 7 crayons. How many crayons do they have together?"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/audio.raw" TALLYBROOK_DESKTOP_LOG="$out/desktop.log" \
    /usr/bin/time -f "%U %S %e" -o "$out/time.txt" \
    xvfb-run -a "$tests" --gtest_also_run_disabled_tests --gtest_filter=DesktopChild.DISABLED_SaysAWordProblem \
    >/dev/null 2>&1

rate=$(sed -n 's/^audio disk \([0-9]*\) .*/\1/p' "$out/desktop.log" | head -1)
sox -t raw -r "$rate" -e signed -b 16 -c 1 "$out/audio.raw" "$out/question.wav"
# The speech alone: the silence before and after it taken off.
sox "$out/question.wav" "$out/speech.wav" silence 1 0.01 0.2% reverse silence 1 0.01 0.2% reverse

echo "say to first sample: $(sed -n 's/^speech first-sample .* after \([0-9]*\)/\1/p' "$out/desktop.log") us"
echo "speech: $(soxi -D "$out/speech.wav") s at $rate Hz"
sox "$out/speech.wav" -n stats 2>&1 | grep -E "^(Pk lev dB|RMS lev dB|Max level|Min level)"
echo "words (place in the sentence, length, ms into the sound):"
grep '^speech word ' "$out/desktop.log" | while read -r _ _ position length ms; do
    word=$(printf '%s' "$sentence" | cut -c"$position"-"$((position + length - 1))")
    printf '  %4s ms  %s\n' "$ms" "$word"
done
read -r user system elapsed < "$out/time.txt"
echo "processor: ${user} s user + ${system} s system over ${elapsed} s (the X server and the test program included)"
