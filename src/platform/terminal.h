// The terminal driver: the seam between the memory console (console.cpp) and
// the terminal it is shown on (terminal.cpp). Internal to src/platform; the
// rest of the program sees only console.h. The renderer and the decision are
// pure functions so that the unit tests can reach them.
#pragma once

#include "platform/screen_cell.h"

#include <csignal>
#include <string>
#include <string_view>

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
// than 80 x 25 shows window_notice instead.
void terminal_draw(const screen_image& screen, int cursor_column, int cursor_row, bool bell);
// What a window of that size shows instead of the screen, from its top left
// corner: "Vorn needs 80 x 25; this window is 40 x 12", one line, which the
// terminal wraps in a window narrower than the text; cut only where the
// window has fewer cells than it. Empty when the window holds the screen.
std::string window_notice(int columns, int rows);
// A resize or SIGCONT asks for a redraw although the screen did not change.
bool terminal_redraw_due();
// Raw keyboard mode (no echo, no line editing, no signals from keys) for a
// key wait; off goes back to the quiet mode of the run (no echo, Ctrl-C a
// signal).
void terminal_raw_mode(bool on);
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
// Writes all the bytes (over partial writes and interruptions).
void terminal_write_all(int fd, std::string_view bytes);

// Set by the SIGINT handler and console_request_break; the console takes the
// break at its next output, key read or console_poll().
extern volatile std::sig_atomic_t console_break_flag;
