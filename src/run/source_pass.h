// The pass over the open source: what a run, a check, a diff and the filter
// all do once their files are open.
#pragma once

#include "run/run_state.h"

// Reads and formats the source line by line, then finishes the run
// (finish_run.cpp): the marks, the findings, and the end of file.out.
void read_and_format();
