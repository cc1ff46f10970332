// Finishing (finish_run.cpp): the summary marks, the file-name test, the end
// of file.out, and the swap that puts the reformatted text in the source's
// place.
#pragma once

#include "run/run_state.h"

void finish_run();
// The result line says "Discrepancies found as shown." (a structure or count
// error, stripped bits, or a close or rename that failed).
bool discrepancies_found();
