// SPDX-License-Identifier: GPL-3.0-or-later
// --report's command, once the command line is read.
#pragma once

#include <string>

#include "shell/command_line.h"

// Reports the files the command line names, or the records at
// `records_path` when it names none. The exit status of the program.
int run_report_command(const CommandLine& line, const std::string& records_path);
