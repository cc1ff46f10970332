// The terminal's rendering and its decisions (terminal_render.cpp): every
// byte that goes to a terminal, and whether there is one to draw on, as pure
// functions of what they are given, with no call to the host, so that the
// unit tests reach them and every host's terminal shares them.
#pragma once

#include "platform/screen_cell.h"

#include <cstddef>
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
