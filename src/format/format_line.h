// The line formatter: writes the current line to file.out, re-indented.
#pragma once

#include "format/marker.h"
#include "run/run_state.h"

// Decides whether the line is analysed and indented, analyses it, writes its
// indentation and characters (the marker in front of the line end where due)
// and deepens the indentation after an opening line.
void format_line();
