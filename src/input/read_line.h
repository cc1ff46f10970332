// The line reader: the next source line into line_buf, cleaned on the way.
#pragma once

#include "run/run_state.h"

// Reads the next line of filvar_1 into line_buf from position 1 up to its LF
// or end-of-input character: eighth bits stripped (and counted on screen),
// leading blanks dropped unless the line continues the previous one, an old
// structure marker right in front of the line's first CR, LF or 26 removed,
// blanks in front of a CR LF trimmed.
void read_line();
