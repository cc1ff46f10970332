// Start-up (start_up.cpp): the source's name from the command line, and the
// start value of every field of run_state.
#pragma once

#include "run/run_state.h"

void resolve_file_name(); // file_name from the first command-line argument
void init_run_state();    // every field but start-up's and the files to its start value
