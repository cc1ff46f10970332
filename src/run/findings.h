// The diagnostics of a run (findings.cpp).
#pragma once

#include "run/run_state.h"

// The diagnostics of the run on standard error, when headless: where the
// structure error is and what it met, and where the eighth bits were.
void report_findings();
