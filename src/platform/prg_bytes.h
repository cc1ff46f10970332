// The bytes of a PRG source that mean something to Vorn. Every other byte is
// an ordinary character; a TAB too.
#pragma once

inline constexpr unsigned char blank = ' ';          // the only white space
inline constexpr unsigned char line_feed = 10;       // ends a line
inline constexpr unsigned char carriage_return = 13; // the CR of a CR LF line end
// Ends the input where it stands in the data; file_read_char also gives it at
// the end of the data.
inline constexpr unsigned char end_of_input = 26;
