// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the platform layer: the trace, one line per event of a run
// ("TIME EVENT", TIME in milliseconds of the backend's clock). Every
// backend feeds the same writer: the program's drawing and printing, and
// the backend's own keys, tones and end. It goes to a file (--trace), to
// memory (tests), or line by line to a sink (the web page hands its lines
// to the page's script).
#pragma once

#include <string>

namespace pc { struct Settings; }

namespace pc::detail {

// Starts the trace that the settings ask for; a trace already open is
// closed first. False, with "cannot write trace file PATH: WHY" in *error,
// when the file cannot be made.
bool open_trace(const Settings& settings, std::string* error);

// Lines also go to `sink` (nullptr: none), with their time.
void set_trace_sink(void (*sink)(const char* line));

// True when a line would go anywhere: callers may skip composing it.
bool tracing();

// One event, stamped with the backend's clock.
void trace(const std::string& line);

// Pushes what was written to the file, before the program blocks.
void flush_trace();

// Ends the trace. False, after a message on standard error, when the file
// could not be written in full.
bool close_trace();

// The trace kept in memory when the settings asked for it.
std::string& trace_memory();

} // namespace pc::detail
