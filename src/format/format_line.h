// The line formatter: writes the current line to file.out, re-indented.
#pragma once

#include "run/run_state.h"

#include <string_view>

// Written after the text of the first line on which a structure error shows,
// or at the very end of file.out; an old one is removed when a line is read.
inline constexpr std::string_view structure_marker =
    " ~ <---- Structure error at or above this point.";

// Decides whether the line is analysed and indented, analyses it, writes its
// indentation and characters (the marker in front of the line end where due)
// and deepens the indentation after an opening line.
void format_line();
