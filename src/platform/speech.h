// SPDX-License-Identifier: GPL-3.0-or-later
// Read aloud: the program's questions and words spoken for children who
// cannot read yet. Off unless the program was started with --speech; while
// off, every call here does nothing.
//
// Speech runs beside the screen: say() starts speaking and returns at once,
// so no screen waits for it. What is being said is cut off by the next say(),
// by stop_speech(), and by a key that the program reads.
#pragma once

namespace pc {

// True when the program was started with speech on.
bool speech_on();

// Starts speaking the sentence (a line of the program's character set).
void say(const char* text);

// Says a question and keeps it for the repeat key: F1, a key no screen uses,
// says the last question again wherever the program waits for a key.
void say_question(const char* text);

void stop_speech();

} // namespace pc
