// The text console: an 80 x 25 screen of cells with one cursor and one
// current attribute, and the keyboard.
//
// The screen always lives in memory. When standard output is a terminal the
// memory screen is shown on it (terminal.cpp), coalesced so that drawing never
// slows a run; otherwise nothing is drawn during the run and the final screen
// is written to standard output as 25 lines of text when the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- The screen ----------------------------------------------------------

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// Attribute bits: 0-3 foreground (bit 3 brightness), 4-6 background, 7 blink.
inline constexpr unsigned char attr_bright = 0x08;
inline constexpr unsigned char attr_blink = 0x80;
inline constexpr unsigned char attr_light_grey_on_black = 0x07;

// Colours for set_foreground and set_background, by the PC's numbers.
inline constexpr int black = 0;
inline constexpr int light_grey = 7;
inline constexpr int white = 15;

struct screen_cell {
    unsigned char ch;   // code page 437 character
    unsigned char attr; // attribute byte
};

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

// One key without echo. A key without a character code (an arrow, a function
// key) gives 0, and its key code on the next call.
int read_key();
// The next character of the keyboard line; a new line is read (echoed, with
// Backspace, at most 126 characters, ended by Enter) when none is left.
int read_input_char();

// ---- Host side -------------------------------------------------------------

// Decides between terminal and headless output, reads the normal attribute,
// and installs the handlers that restore the terminal on every way out.
void console_start();
// As console_start, but headless even on a terminal (a check run).
void console_start_headless();
// Last step of every run: on a terminal the screen is drawn a final time and
// the terminal's modes and attributes are restored; headless, the screen is
// written to standard output as 25 lines.
void console_finish();
// Cheap enough to call often: acts on a pending break request and redraws the
// terminal when a redraw is due.
void console_poll();
// A line for whoever reads a headless run's log (a script, an editor's error
// list): written with a line feed to standard error when the run is headless,
// where no one sees the screen until the end; nothing on a terminal, whose
// screen already shows it.
void report_line(std::string_view line);
// Text for standard output before the console has started (the answers to
// --help and --version): written as it stands, at once.
void write_standard_output(std::string_view text);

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

// ---- Code page 437 (cp437.cpp) -------------------------------------------------

// The Unicode character that code page 437 shows for a byte; 0 shows as a
// blank, 1-31 and 127 as their symbols.
char32_t cp437_to_unicode(unsigned char byte);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);
// The ASCII stand-in for a byte on a terminal that cannot show UTF-8.
char cp437_to_ascii(unsigned char byte);

// ---- Terminal driver (terminal.cpp), used by console.cpp only --------------
//
// Not for the rest of the program: the seam between the memory console
// (console.cpp) and the terminal it is shown on (terminal.cpp). The renderer
// and the decision are pure functions so that the unit tests can reach them.

#include <csignal>

using screen_image = screen_cell[screen_rows][screen_columns];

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

// The code page 437 byte (128 to 255, or 32 to 126) that shows the code point;
// -1 when there is none.
int unicode_to_cp437(char32_t code_point);
