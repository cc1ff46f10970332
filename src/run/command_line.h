// The command line (command_line.cpp): the options, the mode of the run
// they choose, and the answers given before anything else starts.
#pragma once

#include "run/run_state.h"

#include <string_view>

// Reads the command line into the mode, the paths and the first argument.
// --help, --version and a usage error are answered here, before the console
// starts and with no file touched: the caller then ends with the exit code
// returned (0, 1 when standard output could not take the answer, 2 for a
// usage error). no_answer when a run, a check, a diff or the filter is to
// follow.
inline constexpr int no_answer = -1;
int read_command_line(int argc, char** argv);
// The text --help or --version (or -h, -V) prints; empty for any other word.
std::string_view option_answer(std::string_view argument);
