// Many files, and the filter (many_files.cpp).
#pragma once

#include "run/run_state.h"

// vorn --check PATH... and vorn --diff PATH...: each file checked as a check
// of it alone would, its findings on standard error (and for a diff what a
// run would change on standard output), then a summary and the exit status.
[[noreturn]] void run_many_files();
// vorn -: standard input reformatted to standard output.
[[noreturn]] void run_filter();
