// The pass over the open source, line by line.
#include "run/source_pass.h"
#include "format/format_line.h"
#include "input/read_line.h"
#include "run/finish_run.h"

void read_and_format() {
    // The test comes before each pair, so even an empty source gives one line:
    // the one that holds the end-of-input character.
    while (!run_state.input_ended) {
        read_line();
        format_line();
    }
    finish_run();
}
