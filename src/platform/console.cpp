// The console: the 80 x 25 memory screen and every console operation on it,
// break handling, the host side (terminal or headless, the final dump) and
// the test seams. The keyboard is in keyboard.cpp, the state both share in
// console_state.h.
//
// The operations touch only memory. On a terminal the screen is drawn by
// terminal_draw (terminal.h) as a diff, at most every redraw_interval, before
// every key wait and at the end; the operations look at the clock only every
// check_interval operations.
#include "platform/console.h"

#include "platform/console_state.h"
#include "platform/cp437.h"

#include "host/utf16.h"
#include "platform/process.h"
#include "platform/terminal.h"

#include "host/host.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int64_t redraw_interval = 30'000'000; // nanoseconds

std::int64_t now_ns() {
    return host_clock_ns();
}

void draw_if_due() {
    console_state& s = con();
    if (s.output != output_kind::terminal) return;
    if (!s.dirty && !terminal_redraw_due()) return;
    if (now_ns() - s.last_draw >= redraw_interval) draw_now();
}

// Every operation: the break, and now and then the clock.
inline void tick() {
    if (host_break_requested) take_break();
    if (--con().ops_left <= 0) {
        con().ops_left = check_interval;
        draw_if_due();
    }
}

void line_feed() {
    console_state& s = con();
    if (s.row < screen_rows) {
        ++s.row;
        return;
    }
    for (int r = 0; r + 1 < screen_rows; ++r)
        for (int c = 0; c < screen_columns; ++c) s.cells[r][c] = s.cells[r + 1][c];
    for (auto& cell : s.cells[screen_rows - 1]) cell = {' ', s.attr};
}

void finish_at_exit() {
    console_finish();
}

} // namespace

// ---- Drawing, the break, one byte (shared with keyboard.cpp) ------------------

void draw_now() {
    console_state& s = con();
    if (s.output != output_kind::terminal) return;
    terminal_draw(s.cells, s.column, s.row, s.bell_due);
    s.dirty = false;
    s.bell_due = false;
    s.last_draw = now_ns();
}

void take_break() {
    console_state& s = con();
    if (host_breaks_held) return; // kept for the end of the hold
    host_break_requested = 0;
    if (s.taking_break) return;
    s.taking_break = true;
    raw_put('^');
    raw_put('C');
    raw_put(13);
    raw_put(10);
    exit_run(255);
}

void raw_put(unsigned char byte) {
    console_state& s = con();
    s.dirty = true;
    switch (byte) {
    case 13:
        s.column = 1;
        return;
    case 10:
        line_feed();
        return;
    case 8:
        if (s.column > 1) --s.column;
        return;
    case 7:
        ++s.bells;
        s.bell_due = true;
        return;
    default:
        break;
    }
    s.cells[s.row - 1][s.column - 1] = {byte, s.attr};
    if (++s.column > screen_columns) {
        s.column = 1;
        line_feed();
    }
}

// ---- Console operations ----------------------------------------------------

void set_text_mode() {
    tick();
    console_state& s = con();
    s.blank(s.normal);
    s.column = 1;
    s.row = 1;
    s.attr = s.normal;
    s.dirty = true;
}

void set_bright() {
    con().attr |= attr_bright;
}

void clear_screen() {
    tick();
    console_state& s = con();
    s.blank(s.attr);
    s.column = 1;
    s.row = 1;
    s.dirty = true;
}

void go_to(int column, int row) {
    tick();
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return;
    console_state& s = con();
    s.column = column;
    s.row = row;
    s.dirty = true;
}

void set_foreground(int colour) {
    console_state& s = con();
    unsigned char attr = static_cast<unsigned char>(s.attr & 0x70);
    if (colour > 15) {
        attr |= static_cast<unsigned char>((colour % 16) | attr_blink);
    } else {
        attr |= static_cast<unsigned char>(colour & 0x0F);
    }
    s.attr = attr;
}

void set_background(int colour) {
    console_state& s = con();
    s.attr = static_cast<unsigned char>((s.attr & 0x8F) | ((colour % 8) & 0x07) << 4);
}

void put_char(unsigned char byte) {
    tick();
    raw_put(byte);
}

void put_text(std::string_view text) {
    for (char c : text) put_char(static_cast<unsigned char>(c));
}

// The counts on the progress screen change on every keyword line, so numbers
// that fit on the cursor's row go in at once: the same cells and cursor as a
// put_char for each, with the break and the clock looked at once for all.
void put_int(std::int64_t value) {
    char digits[20];
    int n = 0;
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) put_char('-');
    console_state& s = con();
    if (s.column + n - 1 < screen_columns) {
        if (host_break_requested) take_break();
        auto* cell = &s.cells[s.row - 1][s.column - 1];
        for (int k = n; k > 0; --k) *cell++ = {static_cast<unsigned char>(digits[k - 1]), s.attr};
        s.column += n;
        s.dirty = true;
        s.ops_left -= n;
        if (s.ops_left <= 0) {
            s.ops_left = check_interval;
            draw_if_due();
        }
        return;
    }
    while (n > 0) put_char(static_cast<unsigned char>(digits[--n]));
}

void put_line_end() {
    put_char(13);
    put_char(10);
}

// ---- Host side -------------------------------------------------------------

namespace {

void start_with(const terminal_setup& setup) {
    console_state& s = con();
    if (s.started) return;
    s.started = true;
    s.style = setup.style;
    s.output = setup.output ? output_kind::terminal : output_kind::headless;
    s.keyboard = setup.keyboard ? keyboard_kind::tty : keyboard_kind::stream;
    s.screen_at_waits = setup.screen_at_waits;
    s.key_fd = 0;
    s.normal = attr_light_grey_on_black; // a terminal's cell colour cannot be read
    at_exit_run(console_finish, finish_order::last);
    host_install_handlers(setup.output);
    if (setup.output) terminal_open(setup);
    s.dirty = true;
    s.last_draw = now_ns();
    std::atexit(finish_at_exit);
}

} // namespace

void console_start() {
    start_with(terminal_probe());
}

// Whatever standard output is: the screen is written as 25 lines at the end,
// and nothing waits for a key at a terminal.
void console_start_headless() {
    terminal_setup setup = terminal_probe();
    setup.output = false;
    setup.keyboard = false;
    setup.screen_at_waits = false;
    start_with(setup);
}

// No screen at all: the lines reported go to standard error as they come.
void console_start_silent() {
    console_start_headless();
    con().output = output_kind::silent;
}

void console_finish() {
    console_state& s = con();
    if (s.finished) return;
    s.finished = true;
    if (s.output == output_kind::terminal) {
        draw_now();
        // A window too small to the end would keep the result from the user:
        // below the notice, the final screen comes as a headless run prints it.
        const bool unseen = terminal_shows_notice();
        terminal_close();
        if (unseen) terminal_write_all(standard_output, console_dump());
    } else if (s.output == output_kind::headless) {
        terminal_write_all(standard_output, console_dump());
    }
    if (s.output != output_kind::memory && !s.after_run.empty())
        terminal_write_all(standard_error, s.after_run);
    s.after_run.clear();
    s.output = output_kind::memory;
}

void console_poll() {
    if (host_break_requested) take_break();
    draw_if_due();
}

void console_show_now() {
    draw_now();
}

void report_line(std::string_view line) {
    console_state& s = con();
    std::string text(line);
    text += '\n';
    if (s.output == output_kind::headless || s.output == output_kind::silent) {
        terminal_write_all(standard_error, text);
    } else if (s.output == output_kind::memory) {
        s.reported += text;
    }
}

void report_after_run(std::string_view line) {
    console_state& s = con();
    std::string text(line);
    text += '\n';
    s.after_run += text;
    if (s.output == output_kind::memory) s.reported += text;
}

int write_standard_output(std::string_view text) {
    return terminal_write_all(standard_output, text);
}

void report_before_start(std::string_view text) {
    terminal_write_all(standard_error, text);
}

void report_at(int column, int row, std::string_view text) {
    go_to(column, row);
    put_text(text);
    report_line(text);
}

void report_here(std::string_view text) {
    put_text(text);
    put_line_end();
    report_line(text);
}

// ---- Breaks held back ---------------------------------------------------------

void console_hold_breaks(bool hold) {
    host_breaks_held = hold ? 1 : 0;
}

void console_drop_break() {
    host_break_requested = 0;
}

// ---- Test seams ------------------------------------------------------------

void console_start_in_memory(std::string_view keys) {
    console_state& s = con();
    if (s.output == output_kind::terminal) terminal_close();
    s.blank(attr_light_grey_on_black);
    s.column = 1;
    s.row = 1;
    s.attr = attr_light_grey_on_black;
    s.normal = attr_light_grey_on_black;
    s.bells = 0;
    s.output = output_kind::memory;
    s.style = render_style{};
    s.started = true; // a later console_start keeps this memory console
    s.screen_at_waits = false;
    s.printed.clear();
    s.finished = false;
    s.dirty = false;
    s.bell_due = false;
    s.taking_break = false;
    s.ops_left = check_interval;
    host_break_requested = 0;
    host_breaks_held = 0;
    s.reported.clear();
    s.after_run.clear();
    reset_keyboard(keyboard_kind::memory, keys);
    at_exit_run(console_finish, finish_order::last);
}

screen_cell console_cell(int column, int row) {
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return {0, 0};
    return con().cells[row - 1][column - 1];
}

int console_cursor_column() {
    return con().column;
}
int console_cursor_row() {
    return con().row;
}
unsigned char console_attribute() {
    return con().attr;
}
unsigned char console_normal_attribute() {
    return con().normal;
}

std::string console_row_text(int row) {
    std::string text;
    if (row < 1 || row > screen_rows) return text;
    const auto& cells = con().cells[row - 1];
    int end = screen_columns;
    while (end > 0 && (cells[end - 1].ch == ' ' || cells[end - 1].ch == 0)) --end;
    for (int c = 0; c < end; ++c) utf8_append(text, cp437_to_unicode(cells[c].ch));
    return text;
}

std::string console_dump() {
    std::string text;
    for (int row = 1; row <= screen_rows; ++row) {
        text += console_row_text(row);
        text += '\n';
    }
    return text;
}

void console_request_break() {
    host_break_requested = 1;
}

int console_bells() {
    return con().bells;
}

std::string console_reported_lines() {
    return con().reported;
}
