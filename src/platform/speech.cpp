// SPDX-License-Identifier: GPL-3.0-or-later
// Read aloud: the part every backend shares. Each sentence is traced as
// `say "..."` at the moment it is said and handed to the backend, which
// speaks it (the desktop), or does nothing more (headless).
#include "platform/speech.h"

#include "platform/device.h"
#include "platform/trace.h"

#include <cstdio>

namespace pc {

namespace {

bool speaking_allowed = false;   // --speech
char last_question[512] = {};

} // namespace

bool speech_on() { return speaking_allowed; }

void say(const char* text) {
    if (!speaking_allowed || text == nullptr || text[0] == '\0') return;
    detail::trace("say " + detail::quote(text));
    detail::backend().speak(text);
}

void say_question(const char* text) {
    if (!speaking_allowed || text == nullptr) return;
    std::snprintf(last_question, sizeof last_question, "%s", text);
    say(text);
}

void stop_speech() {
    if (!speaking_allowed) return;
    detail::backend().stop_speaking();
}

} // namespace pc

namespace pc::detail {

void set_speech(bool on) {
    speaking_allowed = on;
    last_question[0] = '\0';
}

void repeat_question() { say(last_question); }

} // namespace pc::detail
