// The terminal's rendering: the control sequences and attributes that show
// the memory screen on a VT/ANSI terminal (a POSIX terminal, or the Windows
// console in its virtual-terminal mode), the glyphs, what one draw sends (the
// screen as a diff, or the small-window notice), and the decision whether and
// how to draw. No call to the host here: the driver (terminal.cpp) asks the
// host for the window and the facts, and writes the bytes.
#include "platform/terminal_render.h"

#include "platform/cp437.h"

#include "host/utf16.h"

#include <cstring>
#include <string>

namespace {

// CGA colour order (black, blue, green, cyan, red, magenta, brown, light grey)
// to the ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out += digits[--n];
}

void append_cursor_position(std::string& out, int column, int row) {
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
}

void append_glyph(std::string& out, unsigned char byte, bool utf8) {
    if (utf8) {
        utf8_append(out, cp437_to_unicode(byte));
    } else {
        out += cp437_to_ascii(byte);
    }
}

// The rows a notice of that many characters takes once the terminal has
// wrapped it.
int window_notice_rows(std::size_t notice_size, int columns) {
    if (notice_size == 0 || columns <= 0) return 1;
    return static_cast<int>((notice_size + static_cast<std::size_t>(columns) - 1) /
                            static_cast<std::size_t>(columns));
}

// What the terminal shows right after it was cleared: blanks in its default
// attributes, which stand for the normal attribute.
void fill_blank(screen_image& image) {
    for (auto& row : image)
        for (auto& cell : row) cell = {' ', attr_light_grey_on_black};
}

bool codeset_is_utf8(const char* codeset) {
    if (codeset == nullptr) return false;
    std::string name;
    for (const char* p = codeset; *p; ++p)
        if (*p != '-' && *p != '_') name += static_cast<char>(*p | 0x20);
    return name == "utf8";
}

} // namespace

// ---- Rendering ---------------------------------------------------------------

void render_attribute(std::string& out, unsigned char attr, bool colour) {
    const int foreground = attr & 0x0F;
    const int background = (attr >> 4) & 0x07;
    out += "\x1b[0";
    if (foreground & attr_bright) out += ";1";
    if (attr & attr_blink) out += ";5";
    if (colour) {
        const int base = foreground & 0x07;
        // Light grey on black is the terminal's own default colour pair.
        if (base != 7 || background != 0) {
            out += ';';
            append_number(out, ((foreground & attr_bright) ? 90 : 30) + ansi_colour[base]);
        }
        if (background != 0) {
            out += ';';
            append_number(out, 40 + ansi_colour[background]);
        }
    } else if (background != 0) {
        out += ";7";
    }
    out += 'm';
}

void render_screen(std::string& out, const screen_image& screen, screen_image& shown_image,
                   int cursor_column, int cursor_row, const render_style& style) {
    const int columns = style.columns < screen_columns ? style.columns : screen_columns;
    const int rows = style.rows < screen_rows ? style.rows : screen_rows;
    out += "\x1b[?25l";
    int attr = attr_light_grey_on_black; // SGR 0
    for (int r = 0; r < rows; ++r) {
        int at = -1; // column of the terminal cursor on this row, -1 unknown
        for (int c = 0; c < columns; ++c) {
            const screen_cell cell = screen[r][c];
            screen_cell& old = shown_image[r][c];
            if (cell.ch == old.ch && cell.attr == old.attr) continue;
            if (at != c) append_cursor_position(out, c + 1, r + 1);
            if (cell.attr != attr) {
                render_attribute(out, cell.attr, style.colour);
                attr = cell.attr;
            }
            append_glyph(out, cell.ch, style.utf8);
            old = cell;
            // After the last column the terminal waits to wrap: position anew.
            at = c + 1 < columns ? c + 1 : -1;
        }
    }
    if (attr != attr_light_grey_on_black) out += "\x1b[0m";
    if (columns > 0 && rows > 0) {
        const int column = cursor_column < 1         ? 1
                           : cursor_column > columns ? columns
                                                     : cursor_column;
        const int row = cursor_row < 1 ? 1 : cursor_row > rows ? rows : cursor_row;
        append_cursor_position(out, column, row);
    }
    out += "\x1b[?25h";
}

// The text as it stands, wrapped by the terminal when the window is
// narrower; cut only where it would not fit in the window at all.
std::string window_notice(int columns, int rows) {
    if (columns >= screen_columns && rows >= screen_rows) return {};
    std::string notice = "Vorn needs 80 x 25; this window is ";
    append_number(notice, columns < 0 ? 0 : columns);
    notice += " x ";
    append_number(notice, rows < 0 ? 0 : rows);
    const long room = static_cast<long>(columns < 0 ? 0 : columns) * (rows < 0 ? 0 : rows);
    if (static_cast<long>(notice.size()) > room) notice.resize(static_cast<std::size_t>(room));
    return notice;
}

// ---- One draw ------------------------------------------------------------------

void terminal_view_cleared(terminal_view& view, int columns, int rows) {
    fill_blank(view.shown);
    view.columns = columns;
    view.rows = rows;
    view.notice_up = false;
    view.rows_shown = 0;
}

// A window too small for the screen shows only the notice, and the run goes
// on; once the window is large enough (a resize wakes a wait and asks for a
// redraw) the whole screen is drawn afresh.
void render_draw(std::string& out, terminal_view& view, const screen_image& screen,
                 int cursor_column, int cursor_row, const render_style& style, bool redraw_all,
                 bool bell) {
    const std::string notice = window_notice(style.columns, style.rows);
    const bool anew = redraw_all || style.columns != view.columns || style.rows != view.rows ||
                      view.notice_up != !notice.empty();
    view.columns = style.columns;
    view.rows = style.rows;
    if (!notice.empty()) {
        if (anew) {
            out += terminal_clear_sequence;
            out += notice;
        }
        view.notice_up = true;
        view.rows_shown = window_notice_rows(notice.size(), style.columns);
    } else {
        if (anew) {
            out += terminal_clear_sequence;
            fill_blank(view.shown);
        }
        view.notice_up = false;
        render_screen(out, screen, view.shown, cursor_column, cursor_row, style);
        view.rows_shown = screen_rows;
    }
    if (bell) out += '\a';
}

// Async-signal-safe: no allocation, no library call.
std::size_t render_close_sequence(char (&sequence)[terminal_close_sequence_size], int rows_shown) {
    constexpr char start[] = "\x1b[0m\x1b[?25h\x1b[";
    std::size_t n = 0;
    for (; n + 1 < sizeof start; ++n) sequence[n] = start[n];
    char digits[8];
    int count = 0;
    int row = rows_shown > 0 ? rows_shown : 1;
    do {
        digits[count++] = static_cast<char>('0' + row % 10);
        row /= 10;
    } while (row > 0 && count < 7);
    while (count > 0) sequence[n++] = digits[--count];
    for (char c : {';', '1', 'H', '\n'}) sequence[n++] = c;
    return n;
}

// ---- The decision ----------------------------------------------------------------

terminal_setup decide_terminal(bool stdout_tty, bool stdin_tty, const char* term,
                               const char* no_color, const char* codeset) {
    terminal_setup setup;
    setup.output = stdout_tty && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
    setup.keyboard = setup.output && stdin_tty;
    setup.screen_at_waits = !setup.output && stdin_tty;
    setup.style.utf8 = codeset_is_utf8(codeset);
    setup.style.colour = no_color == nullptr || *no_color == '\0';
    return setup;
}

const char* codeset_of_locale_name(const char* name) {
    std::string text;
    for (const char* p = name; *p; ++p) text += static_cast<char>(*p | 0x20);
    if (text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos)
        return "UTF-8";
    return "ANSI_X3.4-1968";
}
