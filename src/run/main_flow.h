// The main flow of a run (main_flow.cpp): from the command line to the exit
// code.
#pragma once

#include "run/run_state.h"

[[noreturn]] void run_vorn(); // one whole run, from the console switch to the exit
// vorn_main, the program, which the host's entry calls, is declared by the
// host's contract (host/host.h) and defined in main_flow.cpp.
