// The terminal's rendering and decisions, for the Windows build: the same
// pure functions as in terminal.cpp, where they share a file with the POSIX
// host that Windows cannot compile. Both hosts are to link one copy of them
// once they have a file of their own; until then a change to one is a change
// to both.
#include "platform/console.h"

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
        append_utf8(out, cp437_to_unicode(byte));
    } else {
        out += cp437_to_ascii(byte);
    }
}

bool codeset_is_utf8(const char* codeset) {
    if (codeset == nullptr) return false;
    std::string name;
    for (const char* p = codeset; *p; ++p)
        if (*p != '-' && *p != '_') name += static_cast<char>(*p | 0x20);
    return name == "utf8";
}

// The locale's codeset, leaving the program's locale as it was. When the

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
