// The console: the 80 x 25 memory screen and every console operation, the
// keyboard (keys, line editing), break handling, and the headless dump.
//
// The operations touch only memory. On a terminal the screen is drawn by
// terminal.cpp as a diff, at most every redraw_interval, before every key wait
// and at the end; the operations look at the clock only every
// check_interval operations.
#include "platform/console.h"

#include "platform/process.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <time.h>

volatile std::sig_atomic_t console_break_flag = 0;

namespace {

constexpr int check_interval = 2048;                 // operations between clock checks
constexpr std::int64_t redraw_interval = 30'000'000; // nanoseconds
constexpr int escape_timeout_ms = 50;                // rest of a key's ESC sequence
constexpr std::size_t line_limit = 126;              // characters of a keyboard line
constexpr int enter = 13;

enum class output_kind : unsigned char { memory, headless, terminal };
enum class keyboard_kind : unsigned char { memory, stream, tty };

struct console_state {
    screen_image cells;
    int column = 1;
    int row = 1;
    unsigned char attr = attr_light_grey_on_black;
    unsigned char normal = attr_light_grey_on_black;
    int bells = 0;

    output_kind output = output_kind::memory;
    render_style style;
    bool started = false;  // console_start has acted (or a memory console was set up)
    bool finished = false; // console_finish has acted
    bool dirty = false;    // the screen changed since the last draw
    bool bell_due = false;
    bool taking_break = false;
    int ops_left = check_interval;
    std::int64_t last_draw = 0;

    bool screen_at_waits = false; // headless, keys from a terminal: print the screen at waits
    std::string printed;          // the screen as it was printed last for a wait

    keyboard_kind keyboard = keyboard_kind::memory;
    int key_fd = 0;
    std::string key_bytes; // memory: the keys; otherwise the bytes read and not yet used
    std::size_t key_next = 0;
    bool keys_ended = false;
    int pushed_back = -1;  // a byte read ahead and given back
    bool skip_lf = false;  // the last byte was a CR: an LF right after is part of that Enter
    int pending_code = -1; // key code that read_key gives after a 0
    std::string line;      // the keyboard line being handed out
    std::size_t line_next = 0;

    std::string reported; // memory: the lines report_line was given

    console_state() { blank(attr_light_grey_on_black); }
    void blank(unsigned char attribute) {
        for (auto& r : cells)
            for (auto& cell : r) cell = {' ', attribute};
    }
};

// One console for the whole program. A plain object rather than a function's
// static, so that reaching it costs no guard check: every count on the
// progress screen goes through here.
console_state the_console;

console_state& con() {
    return the_console;
}

std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// ---- Drawing ---------------------------------------------------------------

void draw_now() {
    console_state& s = con();
    if (s.output != output_kind::terminal) return;
    terminal_draw(s.cells, s.column, s.row, s.bell_due);
    s.dirty = false;
    s.bell_due = false;
    s.last_draw = now_ns();
}

void draw_if_due() {
    console_state& s = con();
    if (s.output != output_kind::terminal) return;
    if (!s.dirty && !terminal_redraw_due()) return;
    if (now_ns() - s.last_draw >= redraw_interval) draw_now();
}

// ---- Break -----------------------------------------------------------------

void raw_put(unsigned char byte);

void take_break() {
    console_state& s = con();
    console_break_flag = 0;
    if (s.taking_break) return;
    s.taking_break = true;
    raw_put('^');
    raw_put('C');
    raw_put(13);
    raw_put(10);
    exit_run(255);
}

// Every operation: the break, and now and then the clock.
inline void tick() {
    if (console_break_flag) take_break();
    if (--con().ops_left <= 0) {
        con().ops_left = check_interval;
        draw_if_due();
    }
}

// ---- The screen --------------------------------------------------------------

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

// ---- Keyboard ------------------------------------------------------------------

// The next byte typed; -1 at the end of input or when nothing came within
// timeout_ms (a wait for ever when negative; a memory keyboard never waits).
int next_byte(int timeout_ms) {
    console_state& s = con();
    if (s.pushed_back >= 0) {
        const int byte = s.pushed_back;
        s.pushed_back = -1;
        return byte;
    }
    for (;;) {
        if (s.key_next < s.key_bytes.size())
            return static_cast<unsigned char>(s.key_bytes[s.key_next++]);
        if (s.keyboard == keyboard_kind::memory || s.keys_ended) return -1;
        unsigned char buffer[4096];
        const int n = terminal_read(s.key_fd, buffer, sizeof buffer, timeout_ms);
        if (n > 0) {
            s.key_bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
            s.key_next = 0;
        } else if (n == 0) {
            s.keys_ended = true;
            return -1;
        } else if (n == -1) {
            return -1;
        } else {
            // Interrupted: a break, or a resize or continue to redraw for.
            if (console_break_flag) take_break();
            draw_now();
        }
    }
}

enum class key_type : unsigned char { character, extended, end, none };
struct key_event {
    key_type type;
    int code;
};

// PC key code of the final byte of "ESC [ n ~" or of "ESC [ X" / "ESC O X".
int vt_number_key(int number) {
    switch (number) {
    case 1:
    case 7:
        return 71; // Home
    case 2:
        return 82; // Ins
    case 3:
        return 83; // Del
    case 4:
    case 8:
        return 79; // End
    case 5:
        return 73; // PgUp
    case 6:
        return 81; // PgDn
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return 59 + (number - 11); // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return 64 + (number - 17); // F6-F10
    case 23:
        return 133; // F11
    case 24:
        return 134; // F12
    default:
        return -1;
    }
}

int vt_letter_key(int letter) {
    switch (letter) {
    case 'A':
        return 72; // Up
    case 'B':
        return 80; // Down
    case 'C':
        return 77; // Right
    case 'D':
        return 75; // Left
    case 'H':
        return 71; // Home
    case 'F':
        return 79; // End
    case 'P':
        return 59; // F1
    case 'Q':
        return 60; // F2
    case 'R':
        return 61; // F3
    case 'S':
        return 62; // F4
    case 'Z':
        return 15; // Shift-Tab
    default:
        return -1;
    }
}

key_event extended_or_none(int code) {
    if (code < 0) return {key_type::none, 0};
    return {key_type::extended, code};
}

// After "ESC [": parameters, intermediates, a final byte.
key_event control_sequence() {
    std::string params;
    for (int i = 0; i < 32; ++i) {
        const int byte = next_byte(escape_timeout_ms);
        if (byte < 0) return {key_type::none, 0};
        if (i == 0 && byte == '[') { // Linux console F1-F5: ESC [ [ A..E
            const int letter = next_byte(escape_timeout_ms);
            if (letter >= 'A' && letter <= 'E') return {key_type::extended, 59 + (letter - 'A')};
            return {key_type::none, 0};
        }
        if (byte >= 0x30 && byte <= 0x3F) {
            params += static_cast<char>(byte);
            continue;
        }
        if (byte >= 0x20 && byte <= 0x2F) continue;
        if (byte >= 0x40 && byte <= 0x7E) {
            if (!params.empty() && (params[0] < '0' || params[0] > ';'))
                return {key_type::none, 0}; // private sequences (mouse and the like)
            int number = 0;
            for (char c : params) {
                if (c < '0' || c > '9') break;
                number = number * 10 + (c - '0');
                if (number > 1000) break;
            }
            if (byte == '~') return extended_or_none(vt_number_key(number));
            return extended_or_none(vt_letter_key(byte));
        }
        con().pushed_back = byte; // not part of a sequence: a key of its own
        return {key_type::none, 0};
    }
    return {key_type::none, 0};
}

// After an ESC: a sequence of a key without a character, or the Esc key.
key_event escape_key() {
    const int byte = next_byte(escape_timeout_ms);
    if (byte < 0) return {key_type::character, 27};
    if (byte == '[') return control_sequence();
    if (byte == 'O') {
        const int letter = next_byte(escape_timeout_ms);
        if (letter < 0) {
            con().pushed_back = 'O';
            return {key_type::character, 27};
        }
        return extended_or_none(vt_letter_key(letter));
    }
    con().pushed_back = byte;
    return {key_type::character, 27};
}

// A character typed on a UTF-8 terminal, as its code page 437 byte ('?' when
// the code page has none).
int utf8_key(int lead) {
    int more = 0;
    char32_t code_point = 0;
    if (lead >= 0xF0 && lead < 0xF8) {
        more = 3;
        code_point = static_cast<char32_t>(lead & 0x07);
    } else if (lead >= 0xE0) {
        more = 2;
        code_point = static_cast<char32_t>(lead & 0x0F);
    } else if (lead >= 0xC0) {
        more = 1;
        code_point = static_cast<char32_t>(lead & 0x1F);
    } else {
        return '?';
    }
    if (lead >= 0xF8) return '?';
    for (int i = 0; i < more; ++i) {
        const int byte = next_byte(escape_timeout_ms);
        if (byte < 0 || (byte & 0xC0) != 0x80) {
            if (byte >= 0) con().pushed_back = byte;
            return '?';
        }
        code_point = (code_point << 6) | static_cast<char32_t>(byte & 0x3F);
    }
    const int byte = unicode_to_cp437(code_point);
    return byte >= 128 ? byte : '?';
}

// The next key: a character (Enter as 13), a key without a character, or the
// end of input. Byte 3 takes the break.
key_event next_key() {
    console_state& s = con();
    for (;;) {
        const int byte = next_byte(-1);
        if (byte < 0) return {key_type::end, 0};
        if (s.skip_lf) {
            s.skip_lf = false;
            if (byte == 10) continue;
        }
        switch (byte) {
        case 3:
            take_break();
            continue;
        case 13:
            s.skip_lf = true;
            return {key_type::character, enter};
        case 10:
            return {key_type::character, enter};
        case 0:
            return {key_type::extended, 3}; // the PC's NUL key
        case 27: {
            const key_event key = escape_key();
            if (key.type != key_type::none) return key;
            continue;
        }
        default:
            if (byte >= 128 && s.keyboard == keyboard_kind::tty && s.style.utf8)
                return {key_type::character, utf8_key(byte)};
            return {key_type::character, byte};
        }
    }
}

// A headless run whose keys come from a terminal (TERM=dumb in an editor's
// shell buffer, or standard output a pipe) prints the screen before it waits
// for a key, as the 25 lines of the final dump, so that the user sees what
// is asked; again only when it changed.
void print_before_wait() {
    console_state& s = con();
    if (s.output != output_kind::headless || !s.screen_at_waits) return;
    std::string screen = console_dump();
    if (screen == s.printed) return;
    terminal_write_all(1, screen);
    s.printed = std::move(screen);
}

// A key wait: the screen is drawn (or printed) first, and a terminal
// keyboard is in raw mode for the wait only.
struct key_wait {
    key_wait() {
        draw_now();
        print_before_wait();
        if (con().keyboard == keyboard_kind::tty) terminal_raw_mode(true);
    }
    ~key_wait() {
        if (con().keyboard == keyboard_kind::tty) terminal_raw_mode(false);
    }
    key_wait(const key_wait&) = delete;
    key_wait& operator=(const key_wait&) = delete;
};

// Removes the echo of the last character of the keyboard line.
void erase_echo() {
    console_state& s = con();
    if (s.column > 1) {
        raw_put(8);
        raw_put(' ');
        raw_put(8);
    } else if (s.row > 1) { // the echo wrapped to this row
        s.column = screen_columns;
        --s.row;
        raw_put(' ');
        s.column = screen_columns;
        --s.row;
    }
}

void read_keyboard_line() {
    console_state& s = con();
    std::string typed;
    key_wait wait;
    for (;;) {
        const key_event key = next_key();
        if (key.type == key_type::end || (key.type == key_type::character && key.code == enter)) {
            put_char(13);
            put_char(10);
            typed += "\r\n";
            break;
        }
        if (key.type != key_type::character) continue; // keys without a character
        const int c = key.code;
        if (c == 8 || c == 127) {
            if (!typed.empty()) {
                const unsigned char removed = static_cast<unsigned char>(typed.back());
                typed.pop_back();
                if (removed != 7) erase_echo(); // a bell left no cell
            }
        } else if (c == 27) {
            continue;
        } else if (typed.size() < line_limit) {
            typed += static_cast<char>(c);
            put_char(static_cast<unsigned char>(c));
        } else {
            continue;
        }
        draw_now(); // the echo shows at once
    }
    s.line = std::move(typed);
    s.line_next = 0;
}

void reset_keyboard(keyboard_kind kind, std::string_view keys) {
    console_state& s = con();
    s.keyboard = kind;
    s.key_fd = 0;
    s.key_bytes.assign(keys.data(), keys.size());
    s.key_next = 0;
    s.keys_ended = false;
    s.pushed_back = -1;
    s.skip_lf = false;
    s.pending_code = -1;
    s.line.clear();
    s.line_next = 0;
}

void finish_at_exit() {
    console_finish();
}

} // namespace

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
        if (console_break_flag) take_break();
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

int read_key() {
    console_state& s = con();
    if (console_break_flag) take_break();
    if (s.pending_code >= 0) {
        const int code = s.pending_code;
        s.pending_code = -1;
        return code;
    }
    key_event key;
    {
        key_wait wait;
        key = next_key();
    }
    switch (key.type) {
    case key_type::extended:
        s.pending_code = key.code;
        return 0;
    case key_type::character:
        return key.code;
    default:
        return enter; // the end of input acts as Enter
    }
}

int read_input_char() {
    console_state& s = con();
    if (console_break_flag) take_break();
    if (s.line_next >= s.line.size()) read_keyboard_line();
    return static_cast<unsigned char>(s.line[s.line_next++]);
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
    terminal_install_handlers(setup.output);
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

void console_finish() {
    console_state& s = con();
    if (s.finished) return;
    s.finished = true;
    if (s.output == output_kind::terminal) {
        draw_now();
        terminal_close();
    } else if (s.output == output_kind::headless) {
        terminal_write_all(1, console_dump());
    }
    s.output = output_kind::memory;
}

void console_poll() {
    if (console_break_flag) take_break();
    draw_if_due();
}

void report_line(std::string_view line) {
    console_state& s = con();
    std::string text(line);
    text += '\n';
    if (s.output == output_kind::headless) {
        terminal_write_all(2, text);
    } else if (s.output == output_kind::memory) {
        s.reported += text;
    }
}

void write_standard_output(std::string_view text) {
    terminal_write_all(1, text);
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
    console_break_flag = 0;
    s.reported.clear();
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
    for (int c = 0; c < end; ++c) append_utf8(text, cp437_to_unicode(cells[c].ch));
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
    console_break_flag = 1;
}

int console_bells() {
    return con().bells;
}

std::string console_reported_lines() {
    return con().reported;
}
