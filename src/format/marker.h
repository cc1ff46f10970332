// The structure marker, and the parts of it that the reader and the analysis
// look for: one text, from which the others are derived.
#pragma once

#include <string_view>

// Written after the text of the first line on which a structure error shows,
// or at the very end of file.out; an old one is removed when a line is read.
inline constexpr std::string_view structure_marker =
    " ~ <---- Structure error at or above this point.";
// The marker's tilde: the character the final message tells the user to search
// for, which a tilde of the program's own before an error keeps the marker
// from being written beside.
inline constexpr char marker_tilde = structure_marker[1];
static_assert(marker_tilde == '~');

// The marker as it reads at the start of a line: the reader has dropped the
// blank in front of it with the indentation it followed.
inline constexpr std::string_view marker_at_line_start = structure_marker.substr(1);
