// The progress screen and the table of every screen position Vorn writes to.
#pragma once

#include "run/run_state.h"

// Positions are (column, row), both from 1.
namespace screen_pos {
// Live counters: each value is written from this column of its label's row,
// rows 9 to 16 for the keywords (their rows stand in run/keywords.h), 17 for
// the stripped bits.
inline constexpr int count_column = 53;
inline constexpr int stripped_row = 17;

// Marks written beside the counters at the end of the run.
inline constexpr int mark_column = 56;      // "<----- Error", "<----- Bits stripped"
inline constexpr int case_mark_column = 55; // "<- CASE out of structure"

// The standby line, and the 55 blanks that clear it.
inline constexpr int standby_column = 16;
inline constexpr int standby_row = 21;
inline constexpr int standby_clear_column = 14;

// Header fields on row 7, in inverse video.
inline constexpr int header_field_row = 7;
inline constexpr int file_in_column = 27;
inline constexpr int file_out_column = 54;

// Messages of finishing.
inline constexpr int message_column = 21;
inline constexpr int message_row = 21; // failures, "No discrepancies found."
inline constexpr int discrepancy_column = 14;
inline constexpr int discrepancy_row = 20; // and the row after it
inline constexpr int name_abort_row = 22;  // "Filename corruption - abort"

// Where the cursor is left when the program ends.
inline constexpr int end_column = 1;
inline constexpr int end_row = 24;

// The open-failure message, on a cleared screen.
inline constexpr int open_failure_column = 14;
inline constexpr int open_failure_row = 10;
} // namespace screen_pos

// Draws the frame, the inverse header, the nine counter labels and the
// standby line. Drawn once; afterwards only overwritten in place.
void show_progress_screen();
