// The text console (console.cpp): an 80 x 25 screen of cells with one cursor
// and one current attribute. The keys are keyboard.h's.
//
// The screen always lives in memory. When standard output is a terminal the
// memory screen is shown on it (terminal.h), coalesced so that drawing never
// slows a run; otherwise nothing is drawn during the run and the final screen
// is written to standard output as 25 lines of text when the program ends.
#pragma once

#include "platform/screen_cell.h"

#include <cstdint>
#include <string>
#include <string_view>

// ---- The screen ----------------------------------------------------------
//
// Its size, its cells and their attribute bits are in screen_cell.h.

// Colours for set_foreground and set_background, by the PC's numbers.
inline constexpr int black = 0;
inline constexpr int light_grey = 7;
inline constexpr int white = 15;

// ---- Console operations ----------------------------------------------------

void set_text_mode();            // all cells blank, cursor (1,1), normal attribute
void set_bright();               // sets the brightness bit of the current attribute
void clear_screen();             // all cells blank in the current attribute, cursor (1,1)
void go_to(int column, int row); // positions outside the screen: no move
void set_foreground(int colour);
void set_background(int colour);
void put_char(unsigned char byte); // 13, 10, 8 and 7 act; all else is stored
void put_text(std::string_view text);
void put_int(std::int64_t value);
void put_line_end(); // 13, then 10

// ---- Host side -------------------------------------------------------------

// Decides between terminal and headless output, reads the normal attribute,
// and installs the handlers that restore the terminal on every way out.
void console_start();
// As console_start, but headless even on a terminal (a check run).
void console_start_headless();
// As console_start_headless, but the screen is never written: only the lines
// reported reach standard error (a check of many files, a diff, the filter).
void console_start_silent();
// Last step of every run: on a terminal the screen is drawn a final time and
// the terminal's modes and attributes are restored; headless, the screen is
// written to standard output as 25 lines.
void console_finish();
// Cheap enough to call often: acts on a pending break request and redraws the
// terminal when a redraw is due.
void console_poll();
// Draws the screen on the terminal now, before a wait that is no key wait.
void console_show_now();

// ---- Reports ---------------------------------------------------------------
//
// Everything Vorn says besides its screens goes through these: the lines of a
// headless run's log on standard error, the messages on rows of the screen
// that the log gets too, what is said once the run has ended, and what comes
// before the console starts. Whether a run is headless is decided once, when
// the console starts (console_start and its kinds); a terminal's screen
// already shows what the log would get.

// A line for whoever reads a headless run's log (a script, an editor's error
// list): written with a line feed to standard error when the run is headless
// (or silent), where no one sees the screen until the end; nothing on a
// terminal, whose screen already shows it.
void report_line(std::string_view line);
// The text at (column, row) of the screen, and the same line for the log.
void report_at(int column, int row, std::string_view text);
// The text at the cursor and a line end, and the same line for the log.
void report_here(std::string_view text);
// A line for standard error once the run has ended and the terminal is the
// user's again (in every kind of run, after the final screen): what the
// screen has no place for. Kept in the order given.
void report_after_run(std::string_view line);
// Text for standard error before the console has started (a usage error, a
// failed answer): written as it stands, at once.
void report_before_start(std::string_view text);
// Text for standard output before the console has started (the answers to
// --help and --version): written as it stands, at once. 0, or the errno of
// the write that failed (a full disk, a closed pipe).
int write_standard_output(std::string_view text);

// ---- Breaks held back ---------------------------------------------------------

// While held, a break request (Ctrl-C) is kept and not taken: from the last
// write of file.out to the end of the swap, so that what the screen and the
// exit status say of the swap is what was done. Released, a break that came
// meanwhile is taken at the next output or key read, unless dropped first.
void console_hold_breaks(bool hold);
// Forgets a break request that has not been taken.
void console_drop_break();

// ---- Test seams ------------------------------------------------------------

// Resets the console to a fresh memory-only screen whose keyboard types the
// given bytes (an LF is Enter); when they run out the keyboard acts as if
// Enter was pressed. Byte 3 is a break request.
void console_start_in_memory(std::string_view keys);
screen_cell console_cell(int column, int row);
int console_cursor_column();
int console_cursor_row();
unsigned char console_attribute();
unsigned char console_normal_attribute();
// Row r's 80 characters as UTF-8, trailing blanks removed.
std::string console_row_text(int row);
// The whole screen as the headless run writes it: 25 such rows, each ended by
// a line feed.
std::string console_dump();
// Acts as Ctrl-C does: the break is taken at the next output or key read.
void console_request_break();
// Number of bells sounded since the console started (the memory screen has no
// speaker).
int console_bells();
// Every line report_line was given since the memory console started, each
// ended by a line feed.
std::string console_reported_lines();
