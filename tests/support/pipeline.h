// Drives the line pipeline (read_line, format_line, analyse_line) over a
// source held in memory, in a scratch directory, the way the main loop does.
#pragma once

#include "run/run_state.h"
#include "support/scratch_dir.h"

#include <string>
#include <string_view>

// Thrown by the exit hook the tests install, in place of ending the process.
struct run_ended {
    int exit_code;
};
void install_throwing_exit_hook();

// Fresh run state and a memory console; SRC.PRG holds the source and is open
// as filvar_1, file.out is open as filvar_2. The scratch directory must
// outlive the pipeline.
void start_pipeline(std::string_view source);

// The current line: line_buf from position 1 through its LF or 26.
std::string current_line();

// Closes file.out and returns its bytes.
std::string finish_pipeline();

// The whole loop over a source: every line read and formatted.
std::string format_source(std::string_view source);

// The same loop with both files in memory; needs no scratch directory.
std::string format_in_memory(std::string_view source);

// A source made of lines, each given without its line end, joined by CR LF
// (and ended by one).
std::string crlf_lines(std::initializer_list<std::string_view> lines);
