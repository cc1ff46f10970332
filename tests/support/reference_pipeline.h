// A model of the line pipeline that does everything one byte at a time, the
// rules written out plainly with nothing taken in runs. The reader and the
// formatter take fast paths over runs of bytes; the tests and the fuzz target
// run both over the same sources and ask for the same file.out, the same
// counts and flags and the same screen, byte for byte.
#pragma once

#include <string>
#include <string_view>

// The model's read_line and format_line (with its own analysis of the
// line), over the shared run_state.
void reference_read_line();
void reference_format_line();

// What a whole pass over a source leaves behind, as text to compare: file.out,
// every field of run_state a later line or finishing reads, and the screen.
struct pipeline_result {
    std::string output;
    std::string state;
    std::string screen;
    int close_error = 0; // what closing the two memory files gave
};

// A whole pass with both files in memory, by the program's own pipeline or by
// the model. run_state stays as the pass left it.
pipeline_result run_program_pipeline(std::string_view source);
pipeline_result run_reference_pipeline(std::string_view source);
