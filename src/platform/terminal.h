// The terminal driver: the seam between the memory console (console.cpp) and
// the terminal it is shown on. Internal to src/platform; the rest of the
// program sees only console.h.
//
// Two halves: terminal_render.cpp builds every byte that goes to the terminal
// and makes the decisions, with no call to the host (pure functions that the
// unit tests reach, and that any host shares); terminal_posix.cpp is the
// host, with the keyboard's modes, the signals, the window's size and the
// reads and writes.
#pragma once

#include "platform/screen_cell.h"

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

// ---- Rendering and decisions (terminal_render.cpp) -------------------------

// How cells are shown on the terminal.
struct render_style {
    int columns = screen_columns; // window size; cells beyond it are clipped
    int rows = screen_rows;
    bool utf8 = true;   // glyphs as UTF-8, else the ASCII stand-ins
    bool colour = true; // false (NO_COLOR): only bold, blink and inverse video
};

// Appends the SGR sequence ("ESC [ 0 ; ... m", always starting from 0) that
// selects the attribute. Attribute 0x07 is the terminal's own default.
void render_attribute(std::string& out, unsigned char attr, bool colour);

// Appends the bytes that bring a terminal that shows `shown` (and whose SGR
// state is 0) to showing `screen`, with its cursor at (cursor_column,
// cursor_row), and updates `shown`. Only cells inside the style's window are
// compared and written, the cursor is clipped to it, and no byte of a cell
// ever goes out as a control character. Ends in SGR 0 with the cursor shown.
void render_screen(std::string& out, const screen_image& screen, screen_image& shown,
                   int cursor_column, int cursor_row, const render_style& style);

// What a window of that size shows instead of the screen, from its top left
// corner: "Vorn needs 80 x 25; this window is 40 x 12", one line, which the
// terminal wraps in a window narrower than the text; cut only where the
// window has fewer cells than it. Empty when the window holds the screen.
std::string window_notice(int columns, int rows);

// Attributes reset, cursor home, the terminal cleared.
inline constexpr std::string_view terminal_clear_sequence = "\x1b[0m\x1b[H\x1b[2J";

// What the terminal shows, as the draws left it; the host keeps one.
struct terminal_view {
    screen_image shown; // the screen's cells as the terminal shows them
    int columns = 0;    // the window size of the last draw
    int rows = 0;
    bool notice_up = false; // the terminal shows the small-window notice
    int rows_shown = 0;     // rows drawn: the screen's 25, or the notice's
};
// The view of a terminal just cleared (terminal_clear_sequence) in a window
// of that size.
void terminal_view_cleared(terminal_view& view, int columns, int rows);
// Appends what one draw sends in a window of the style's size: the screen as
// a diff against the view, or the notice when the window is smaller than 80 x
// 25; everything anew (after a clear) when `redraw_all`, when the window's
// size changed, or between notice and screen. Then the bell if asked.
void render_draw(std::string& out, terminal_view& view, const screen_image& screen,
                 int cursor_column, int cursor_row, const render_style& style, bool redraw_all,
                 bool bell);

// The bytes that hand the terminal back: SGR 0, the cursor shown and at the
// start of the line below the `rows_shown` rows drawn, then a line feed.
// Async-signal-safe; gives the count.
inline constexpr std::size_t terminal_close_sequence_size = 32;
std::size_t render_close_sequence(char (&sequence)[terminal_close_sequence_size], int rows_shown);

struct terminal_setup {
    bool output = false;   // standard output is a terminal to draw on
    bool keyboard = false; // standard input is that terminal's keyboard
    // Headless with standard input a terminal (TERM unset or "dumb", as in an
    // editor's shell buffer, or standard output a pipe): the screen is
    // printed before a key wait, or the user would wait on a screen never
    // shown.
    bool screen_at_waits = false;
    render_style style;
};
// The decision from the facts of the host (pure): output needs a TTY and a
// TERM that is set and not "dumb"; the keyboard needs output and a TTY on
// standard input; the screen is printed at the waits when there is no output
// but standard input is a TTY; NO_COLOR set and not empty drops colours; a
// codeset other than UTF-8 selects the ASCII stand-ins.
terminal_setup decide_terminal(bool stdout_tty, bool stdin_tty, const char* term,
                               const char* no_color, const char* codeset);
// The codeset a locale name stands for, for a locale the host does not have:
// "UTF-8" when the name says UTF-8 (in any case, with or without the dash),
// else ASCII's "ANSI_X3.4-1968".
const char* codeset_of_locale_name(const char* name);

// ---- The host (terminal_posix.cpp) -------------------------------------------

// decide_terminal on the real host (isatty, getenv, the locale's codeset).
terminal_setup terminal_probe();

// Installs the SIGINT handler (it sets console_break_flag); when `drawing`,
// also the handlers that restore the terminal on every signal that ends the
// process from outside (SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, ...) and then die
// by the signal, and those that redraw after SIGWINCH and SIGCONT.
void terminal_install_handlers(bool drawing);
// Starts drawing: saves the keyboard's modes and turns its echo off (when
// setup.keyboard), clears and homes the terminal.
void terminal_open(const terminal_setup& setup);
// Draws the screen as a diff against what the terminal shows (all of it after
// a resize or SIGCONT), then the bell if asked; one write. A window smaller
// than 80 x 25 shows window_notice instead (render_draw).
void terminal_draw(const screen_image& screen, int cursor_column, int cursor_row, bool bell);
// A resize or SIGCONT asks for a redraw although the screen did not change.
bool terminal_redraw_due();
// Raw keyboard mode (no echo, no line editing, no signals from keys) for a
// key wait; off goes back to the quiet mode of the run (no echo, Ctrl-C a
// signal).
void terminal_raw_mode(bool on);
// A byte typed in a key wait in raw mode, where the terminal's keys raise no
// signals: true when it is the terminal's suspend key (Ctrl-Z, byte 26, or
// what `stty susp` made it; none when the user's modes raise no signals from
// keys). The job is then stopped as Ctrl-Z stops it while the run works (the
// SIGTSTP handler gives the terminal back in the user's modes, with the
// cursor below the screen) and the call returns once it is continued, with
// the raw mode taken back and a redraw of the whole screen due. Windows has
// no job control: there Ctrl-Z is only dropped, so that it is not taken for
// a character.
bool terminal_suspend_key(int byte);
// Restores the terminal's modes and attributes (SGR 0, cursor shown), drops
// the keys typed and not read, and puts the cursor at the start of the line
// below what was drawn (scrolling when the window has no line left), so that
// the shell's prompt does not land on the final screen; only the first call
// acts. The SIGTSTP handler (installed with the others when drawing) does the
// same before a stop, and SIGCONT takes the terminal back.
void terminal_close();
// Up to `size` bytes from fd: the count; 0 at the end of input (or an error);
// -1 when nothing came within timeout_ms (timeout_ms < 0: wait for ever);
// -2 when a signal interrupted the wait.
int terminal_read(int fd, unsigned char* buffer, int size, int timeout_ms);
// As terminal_read, for keys from a file, a pipe, a FIFO or a socket: the
// bytes of one line at most, up to and including its LF, and the rest left in
// fd for the next reader (the shell's next `read`, a `cat` after the run). A
// file that can seek is read a buffer at a time and the offset put back to
// the byte after the LF; any other is read a byte at a time, as the shell's
// `read` does. Fewer bytes, without the LF, at the end of the input, at
// `size`, or when the wait for the rest of the line ran out of time or was
// interrupted after part of it: the next call reads on in the same line.
int terminal_read_line(int fd, unsigned char* buffer, int size, int timeout_ms);
// Writes all the bytes (over partial writes and interruptions): 0, or the
// errno of the write that failed.
int terminal_write_all(int fd, std::string_view bytes);

// Set by the SIGINT handler and console_request_break; the console takes the
// break at its next output, key read or console_poll().
extern volatile std::sig_atomic_t console_break_flag;
// Set while breaks are held back (console_hold_breaks): a second Ctrl-C then
// does not end the process either.
extern volatile std::sig_atomic_t console_breaks_held;
