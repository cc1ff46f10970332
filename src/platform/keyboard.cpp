// The console's keyboard: the bytes of a memory keyboard, of a stream (a line
// at a time) or of a terminal (in raw mode for a wait, Ctrl-Z stopping the
// job), decoded into keys (VT sequences of the keys without a character,
// UTF-8 typed on a terminal as code page 437); read_key; the keyboard line of
// read_input_char with its echo; and the screen printed before a wait when a
// headless run's keys come from a terminal.
#include "platform/keyboard.h"

#include "platform/console.h"

#include "platform/console_state.h"
#include "platform/cp437.h"
#include "platform/terminal.h"

#include "host/host.h"

#include <cstddef>
#include <string>

namespace {

constexpr int escape_timeout_ms = 50;   // rest of a key's ESC sequence
constexpr std::size_t line_limit = 126; // characters of a keyboard line
constexpr int enter = 13;

// The next byte typed; -1 at the end of input or when nothing came within
// timeout_ms (a wait for ever when negative; a memory keyboard never waits).
//
// A stream (standard input no terminal) is read one line at a time, so that
// what follows the line is left to whoever reads standard input after the
// run: the next name of a `while read` loop, or the `cat` of
// `{ vorn A; cat; } <list`. A new line is read only once the bytes of the
// last one are used up, and a key wait ends within one line, at its end at
// the latest. A wait that would need a second line (its line's end taken as
// part of a key's sequence, say) finds the end of the input instead: never
// more than one line for a wait.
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
        const bool stream = s.keyboard == keyboard_kind::stream;
        if (stream) {
            if (!s.line_open && s.wait_took_line) return -1;
            // A line read in part (a signal came while its rest was awaited)
            // leaves the break or the redraw to be acted on here.
            if (host_break_requested) take_break();
            if (terminal_redraw_due()) draw_now();
        }
        unsigned char buffer[4096];
        const int n = stream ? host_read_key_line(s.key_fd, buffer, sizeof buffer, timeout_ms)
                             : host_read_keys(s.key_fd, buffer, sizeof buffer, timeout_ms);
        if (n > 0) {
            if (stream && !s.line_open) { // a new line
                s.wait_took_line = true;
                s.line_answered = false;
            }
            if (stream) s.line_open = buffer[n - 1] != '\n';
            s.key_bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
            s.key_next = 0;
        } else if (n == 0) {
            s.keys_ended = true;
            return -1;
        } else if (n == -1) {
            return -1;
        } else {
            // Interrupted: a break, or a resize or continue to redraw for.
            if (host_break_requested) take_break();
            draw_now();
        }
    }
}

// The byte after the last one taken when the stream's current line has one
// (the rest of a line read in part is awaited for it), given back to be
// taken again; -1 when the line is used up.
int peek_in_line() {
    console_state& s = con();
    if (s.pushed_back < 0 && s.key_next >= s.key_bytes.size() && !s.line_open) return -1;
    const int byte = next_byte(-1);
    if (byte >= 0) s.pushed_back = byte;
    return byte;
}

// A stream's line that a key wait's answer ended inside of, with nothing of
// it taken since: its end (LF, or CR LF) went with that answer and is no
// Enter of its own, so that the next wait takes its key from the next line.
// A script answers each wait with a line: for the "Filename corruption"
// wait, which takes a '~' as a slip and asks again, both "~\nq\n" and
// "~q\n" end the wait with the 'q' and leave the next line unread.
bool answered_line_end(int byte) {
    console_state& s = con();
    if (s.keyboard != keyboard_kind::stream || !s.line_answered) return false;
    if (byte == 10) return true; // a stream's LF always ends its line
    if (byte != 13 || peek_in_line() != 10) return false;
    s.skip_lf = true;
    return true;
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
        if (answered_line_end(byte)) continue;
        s.line_answered = false; // this key is part of the new answer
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
            // Ctrl-Z, which the raw mode keeps from raising SIGTSTP: the run
            // stops as it does while it works, and the screen comes back
            // whole once continued; nothing is echoed for it. Ctrl-\ ends
            // the run by SIGQUIT, as while it works.
            if (s.keyboard == keyboard_kind::tty && host_signal_key(byte)) {
                draw_now();
                continue;
            }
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
    terminal_write_all(standard_output, screen);
    s.printed = std::move(screen);
}

// A key wait: the screen is drawn (or printed) first, and a terminal
// keyboard is in raw mode for the wait only. A wait that ends inside a
// stream's line marks the line answered (answered_line_end).
struct key_wait {
    key_wait() {
        draw_now();
        print_before_wait();
        con().wait_took_line = false;
        if (con().keyboard == keyboard_kind::tty) host_keyboard_raw(true);
    }
    ~key_wait() {
        console_state& s = con();
        if (s.keyboard == keyboard_kind::tty) host_keyboard_raw(false);
        if (s.keyboard == keyboard_kind::stream &&
            (s.pushed_back >= 0 || s.key_next < s.key_bytes.size() || s.line_open))
            s.line_answered = true;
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

} // namespace

// ---- Console operations: the keys ----------------------------------------

int read_key() {
    console_state& s = con();
    if (host_break_requested) take_break();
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
    if (host_break_requested) take_break();
    if (s.line_next >= s.line.size()) read_keyboard_line();
    return static_cast<unsigned char>(s.line[s.line_next++]);
}
